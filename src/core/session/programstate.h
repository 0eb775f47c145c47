#pragma once
// The program-wide values that every part reads: the program folder, the port,
// the model and its limits, the shared texts and the tables. What a session is
// asked to do travels in its request, not here.
// One object is made at start and handed to whoever needs it; a test makes a
// fresh one.

#include <QString>
#include <memory>

#include "fastkeys/fastkeys.h"
#include "items/itemtables.h"
#include "model/model.h"
#include "model/transferitems.h"
#include "settings/registertables.h"
#include "text/sharedtexts.h"

class TIniFile;

struct TProgramState {
    // The texts start with the model table's display names.
    TProgramState() { Texts.ModelNames = ModelDisplayNames(); }
    // The tables point into this object's texts: one state per program.
    TProgramState(const TProgramState &) = delete;
    TProgramState &operator=(const TProgramState &) = delete;

    // The folder of the program file with a trailing separator.
    QString ProgramDir;
    int PortNo = 1;
    int BaudIndex = 0;
    // A device the front end names directly (command line, tests); when set,
    // sessions open it instead of COM PortNo.
    QString PortDevice;
    // The speed the handshake asks the register to switch to for the session
    // (bits per second): [Comm] SessionSpeed, or the register's in
    // [RegisterSpeeds]; -1 when the settings name no session speed.
    int SessionSpeed = 115200;
    // The register of [Registers] that the front end named (empty: the port
    // of [Comm], or a device named directly).
    QString RegisterName;

    // Read at start before any window exists.
    QString CompanyName;
    int UpdatePage = 16;

    TModelState Model;
    TSharedTexts Texts;
    // The PLU, department and recycling tables; they read their titles,
    // defaults, limits and messages from Texts.
    TItemTables Tables{Texts};
    // The fast sale buttons of both layouts, and the tariff and car tables;
    // SYSTEM.CFG keeps them between runs.
    TFastKeyTables FastKeys;
    TRegisterTables RegisterTables;

    // A trace file for every session, in place of [Comm] TraceFile (command
    // line, tests); empty: the settings decide.
    QString TraceFile;
    // The trace file of the settings whose failure the operator has been told
    // of: said once, not before every session.
    QString TraceFailureShown;

    QString SettingsPath() const { return ProgramDir + "SYSTEM.CFG"; }
    // The folder that holds staging/ when it is not ProgramDir (a restore
    // reads a backup's folder as its program folder and writes nothing there).
    QString StagingHome;
    // The staging folder for the raw data of transfers (made when missing).
    QString StagingDir() const;
    // The folder that holds registers/ (the known image of each register)
    // when it is not ProgramDir: a copy made for a read-back keeps the live
    // program's.
    QString KnownHome;
    // registers/ of the program folder (or of KnownHome), with a separator.
    QString KnownImagesDir() const;

    // Program start: company name, program download page and the model from
    // [Other] Service; a model number outside the model table selects model 0, so a bad
    // settings value never leaves the window without rows. Then the fast key,
    // tariff and car tables as SYSTEM.CFG keeps them.
    void LoadStartSettings();
    // The main window's creation: [Comm] Port and BaudRate, [Other] Service.
    void LoadCommSettings();
    // Why SYSTEM.CFG cannot serve as the settings file (it is larger than any
    // settings file, so it was not read and will not be written); empty when
    // it can.
    QString SettingsFileProblem() const;

    // Applies the current model (data half) and returns its title.
    QString ApplyModel();

    // A copy for a session that runs in a worker thread: everything a session
    // reads, with tables of its own, so that nothing the window shows changes
    // under the window's feet. TakeFromSession brings back what the session
    // changed: the model, the cells of the tables that differ (so a view keeps
    // its place), the recycling table, the fast keys, and the trace failure
    // the operator has been told of.
    std::unique_ptr<TProgramState> CopyForSession() const;
    void TakeFromSession(const TProgramState &session);
};

// The folder a path names, with a trailing separator.
QString WithTrailingSeparator(const QString &dir);
