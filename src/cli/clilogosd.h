#pragma once
// veltrano-cli's logo download items and its sdimport command.

#include <QString>
#include <optional>

#include "logo/logo.h"

class IOperator;
struct TCliRun;
struct TProgramState;

// Takes "headlogo" and "taillogo" out of a comma list of download items and
// gives the logo kind named; false with the reason when both are named.
bool TakeLogoItems(QString &itemList, std::optional<TLogoKind> &kind, QString &why);

// "headlogo" or "taillogo".
const char *LogoItemName(TLogoKind kind);

// Why the current model cannot take a logo or an SD-card import; empty when
// it can.
QString LogoModelProblem(const TProgramState &state, TLogoKind kind);
QString SDImportModelProblem(const TProgramState &state);

// Converts the picture file and keeps the record in logo.hex for the download
// of `kind`. 0 when done, otherwise the exit status (the operator was told).
int PrepareLogo(TProgramState &state, IOperator &op, TLogoKind kind, const QString &picture);

// sdimport: reads the SD-card folder into the tables (and the parameters into
// SYSTEM.CFG), then saves the item file set `file`. The exit status.
int RunSDImport(TProgramState &state, IOperator &op, const QString &folder, const QString &file);

// sdimport DIR FILE.PLU: the folder must exist and the model must write SD
// cards; then RunSDImport. The exit status.
int HandleSDImport(TCliRun &run);
