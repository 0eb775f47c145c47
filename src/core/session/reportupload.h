#pragma once
// The register's text PLU report: up to 564 blocks of text, each ended by a
// zero byte; a block that starts with zero ends the report.

#include <QString>

#include "session/sessionresult.h"

class IOperator;
class TLinkEngine;
struct TProgramState;

constexpr int ReportBlockCount = 564;

// Opens the port, connects, reads the report text and disconnects. A failed
// result when the port did not open, the connect failed or a block could not
// be read; the progress window then showed why and `report` is unchanged.
TSessionResult UploadReport(TProgramState &state, TLinkEngine &link, IOperator &op,
                            QString &report);
