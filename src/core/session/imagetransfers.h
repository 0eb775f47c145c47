#pragma once
// The register image's own transfers: reads that take the register's records
// into an image with the ordinary read commands, and writes that send an
// image's bytes back unchanged. Neither goes through a cell or the settings
// file, and neither checks a name or a number: what the register held is what
// it gets back.
//
// A PLU record goes as the download part of its block (its index and its 40 +
// W bytes); a record whose first byte is 0xFF as the register's empty clear
// (its index alone). Every department the image holds goes as its bytes, an
// empty one (0xFF or zero bytes) too, so it stays empty.

#include "session/registerimage.h"
#include "session/sessionresult.h"

class IOperator;
class TLinkEngine;
struct TProgramState;

// Reads `parts` from the register into `image` in one upload session over
// `state`'s port; the image then names the register (model, type code, price
// decimals, port) and the time.
TSessionResult ReadRegisterImage(TProgramState &state, TLinkEngine &link, IOperator &op,
                                 const TImageParts &parts, TRegisterImage &image);

// Why `image` cannot go to the register whose status was just read (another
// model, record width or price decimals); empty when it can. `where` names
// the image in the line.
QString ImageRegisterMismatch(const TRegisterImage &image, int modelNo, int decimals,
                              const QString &where, const TMessageTexts &texts);

// Sends every record `image` holds, in one download session over `state`'s
// port, after the check above (a failing check sends nothing; `mismatch` then
// holds the line). The on-sale and report checks of a download apply.
TSessionResult WriteRegisterImage(TProgramState &state, TLinkEngine &link, IOperator &op,
                                  const TRegisterImage &image, const QString &where,
                                  QString *mismatch = nullptr);
