#pragma once
// A download of the changes alone: only the PLU and department records whose
// bytes differ from the register's known image (or that it does not hold),
// and the recycling area, the parameter image and the fast keys only when any
// of their bytes differ.
//
// Before the first write the session reads back, as a spot check, every
// record it is about to overwrite and at least eight other known PLU records
// from blocks of their own across the range (each block read compares all
// the known records it holds). When one differs from the image the register
// was programmed elsewhere, or another register is on the line: nothing is
// sent, the image is forgotten, and the result names the first record that
// differs.

#include <QDateTime>
#include <QString>

#include "session/knownimage.h"
#include "session/sessionresult.h"

class TSessions;
struct TProgramState;

struct TKnownChanges {
    bool Known = false;  // an image of the register is kept and holds some of these records
    QString Why;         // when not: the advice (upload, or a full download)
    QDateTime Since;     // when the image was last brought up to date
    TRegisterImage Image;
    TChangePlan Plan;
};

// What a download of `request` from `state`'s tables and settings would
// change on the register at `state`'s address with `state`'s model, from the
// known image alone (no register is called).
TKnownChanges KnownChanges(const TProgramState &state, const TDownloadRequest &request);

struct TChangedDownload {
    TKnownChanges Changes;
    TSessionResult Session;
    // Why nothing was sent: no image is known, or the spot check found the
    // register changed (Differs names the first record: "PLU 17").
    QString Refusal;
    QString Differs;
    int SpotChecked = 0;  // known records compared before the first write
    int SpotReads = 0;    // blocks read for that
    bool NoImage() const { return !Changes.Known; }
    bool Ok() const { return Refusal.isEmpty() && Session.Ok(); }
    // Records sent (acknowledged or refused) and records already right.
    int Sent() const { return Session.Sent; }
    int AlreadyRight() const {
        return Changes.Plan.PLUAlreadyRight + Changes.Plan.DepartmentsAlreadyRight;
    }
};

// Runs the download of the changes in `sessions` (item transfers registered;
// the PLU and department transfers are the ordinary ones again afterwards).
// `seed` picks the other records of the spot check.
TChangedDownload DownloadChanges(TSessions &sessions, const TDownloadRequest &request,
                                 quint32 seed);
