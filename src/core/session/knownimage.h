#pragma once
// The known image of each register: what the program knows for certain that
// a register holds, kept between runs in registers/ of the program folder,
// one folder per address (the port the register answers on) and in it one
// image per model (registers/COM3/model1/, the address percent-encoded).
//
// Every session that learns what the register holds keeps it up to date: a
// record the register acknowledged on a write, or one read from it, becomes
// known with its bytes; a record about to be written is forgotten first, so a
// write that was not acknowledged, a refusal, a Cancel or a line that broke
// off leave it unknown, never taken for what was meant to be sent. A download
// removes the stored image before its first write and saves the image it
// kept when it ends, so a program that dies half way leaves no image that
// claims too much.
//
// Beside the images the folder of an address keeps the speed at which the
// register there last answered; the next speed search tries it first; and
// the time it last answered a session (the Registers dialog shows it).

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "session/registerimage.h"
#include "session/sessionresult.h"

struct TProgramState;
struct TMessageTexts;

namespace knownfiles {
inline const QString Folder = "registers/";
inline const QString Speed = "speed.txt";
inline const QString Reached = "reached.txt";
}  // namespace knownfiles

// The address a register is known by: the port a session over `state` opens.
QString KnownAddress(const TProgramState &state);
// The folder of the known image of the register at `state`'s address with
// model `modelNo`: registers/<address, percent-encoded>/model<N>/, or
// registers/@<NAME>/model<N>/ for a register of the list named by its name
// (state.RegisterName).
//
// A register named for the first time takes over what was kept under its
// address (the folder moves, with the remembered speed): the address then
// holds no image, so that a session by the port and one by the name never
// both trust an image the other has made old. True when it moved.
bool TakeOverPortImage(const TProgramState &state);
// The folder of the known image of the register at `state`'s address with
// model `modelNo`.
QString KnownImageDir(const TProgramState &state, int modelNo);

// Loads the known image; false (with the reason) when none is kept or it
// cannot be trusted (a file missing or changed).
bool LoadKnownImage(const TProgramState &state, int modelNo, TRegisterImage &image, QString &error);
// Saves the image atomically (each file, then its manifest); an image that
// holds nothing is removed instead. False with the reason.
bool SaveKnownImage(const TProgramState &state, const TRegisterImage &image, QString &error);
// Removes the stored image (its manifest first, so no half image loads).
void RemoveKnownImage(const TProgramState &state, int modelNo);

// The speed index (0..4) at which the register at this address last
// answered; -1 when none is kept.
int RememberedSpeed(const TProgramState &state);
void RememberSpeed(const TProgramState &state, int speedIndex);

// When a register last answered a session (its connect and status read),
// and the model it reported then (-1: a type code of no model).
struct TReached {
    QDateTime Time;  // invalid: not known
    int ModelNo = -1;
};
// Keeps now and `modelNo` as that of the register at `state`'s address; false
// when it could not be written (a hint for the operator, nothing depends on
// it).
bool RememberReached(const TProgramState &state, int modelNo);
// That of the register of the list named `name` (registers/@NAME/).
TReached RegisterReached(const TProgramState &state, const QString &name);
// A register of the list renamed: its known image, its remembered speed and
// time go with it (not when the new name has a folder already). True when
// they moved.
bool RenameKnownRegister(const TProgramState &state, const QString &from, const QString &to);

// Whether two records of a table are the same as the register sees them: a
// record whose first byte is 0xFF is empty, whatever its other bytes.
bool SameRecord(const QByteArray &a, const QByteArray &b);

// ---- what a download would change ------------------------------------------

struct TKnownDifference {
    enum TKind { PLU, Department, Recycling, Parameter, FastKeys } Kind = PLU;
    int Record = 0;  // PLU or department number, package, block
    QString Line;    // "PLU 17 MILK: Unit price 2.49 -> 2.59"
};

// What a download of `items` (PLU rows `range`) from the live tables and
// settings would change on a register whose known image is `known`: the
// records to send and the lines that say what changes.
struct TChangePlan {
    QList<int> PLU;          // differ or not known, ascending
    QList<int> Departments;  // named departments that differ or are not known
    bool Recycling = false, Parameters = false, FastKeys = false;
    int PLUAlreadyRight = 0, DepartmentsAlreadyRight = 0;
    int UnknownRecords = 0;  // of those to send, records the image does not hold
    int KnownRecords = 0;    // records of the download that the image holds
    QList<TKnownDifference> Differences;
    TDownloadItems Items;  // the items with something to send
    bool Empty() const { return Items.isEmpty(); }
    int Records() const;  // records (and areas) to send
};

TChangePlan PlanChanges(const TProgramState &state, const TRegisterImage &known,
                        const TDownloadItems &items, const TPLURange &range);

// The bytes a download sends for each record, as the register then holds them.
QByteArray PLURecordToSend(const TProgramState &state, int row, int decimals);
QByteArray DeptRecordToSend(const TProgramState &state, int row, int decimals);

// ---- the spot check before a download of changes ----------------------------

// The PLU numbers a spot check reads besides those about to be written: at
// least `others` known PLUs chosen at random across the image's range, in
// blocks of their own (a block read also checks the block's other known
// records). `seed` makes the choice repeatable.
QList<int> SpotCheckPLUs(const TRegisterImage &known, const QList<int> &toWrite, int others,
                         quint32 seed);
