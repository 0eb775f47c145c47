/*
 * Handles a download's logo items and the sdimport command. TakeLogoItems removes headlogo and
 * taillogo from a comma list and records which kind was named. The model checks use the menus of
 * the model stored in the state. PrepareLogo converts a picture into a record and stages it.
 * RunSDImport first confirms that all three item files can be saved. It then reads the card
 * folder, applies the card to tables started anew, and saves the settings files and item files in
 * one atomic save. HandleSDImport checks the folder and the model before calling it.
 */
#include "clilogosd.h"

#include <QFileInfo>
#include <QStringList>
#include <cstdio>

#include "clicommand.h"
#include "clifiles.h"
#include "items/itemfiles.h"
#include "model/model.h"
#include "session/logotransfer.h"
#include "session/programstate.h"
#include "session/sdcard.h"
#include "terminaloperator.h"
#include "text/operator.h"
#include "text/savefile.h"

bool TakeLogoItems(QString &itemList, std::optional<TLogoKind> &kind, QString &why) {
    QStringList rest;
    // Names are compared trimmed and lowercased, while the others are kept as given (only trimmed
    // by the split's neighbours not at all): "plu, HeadLogo ,vat" leaves "plu,vat" and sets Head.
    for (const QString &name : itemList.split(',', Qt::SkipEmptyParts)) {
        const QString n = name.trimmed().toLower();
        std::optional<TLogoKind> named;
        if (n == LogoItemName(TLogoKind::Head)) named = TLogoKind::Head;
        if (n == LogoItemName(TLogoKind::Tail)) named = TLogoKind::Tail;
        if (!named) {
            rest << name;
            continue;
        }
        // A kind already set by the caller counts as named, so a second call can still detect the
        // clash. The same kind named twice is accepted. On the clash itemList is left unchanged.
        if (kind && *kind != *named) {
            why =
                "headlogo and taillogo go in two downloads: the register takes one logo at a "
                "time";
            return false;
        }
        kind = named;
    }
    itemList = rest.join(',');
    return true;
}

const char *LogoItemName(TLogoKind kind) {
    return kind == TLogoKind::Tail ? "taillogo" : "headlogo";
}

QString LogoModelProblem(const TProgramState &state, TLogoKind kind) {
    // The Logos flag of the stored model's menus decides, not the register attached now; hence the
    // advice to run test.
    if (ModelMenus(state.Model.ModelNo).Logos) return QString();
    return QString("%1: the %2 prints no logo (run test first when another register is attached)")
        .arg(LogoItemName(kind), state.Texts.ModelNames.value(state.Model.ModelNo));
}

QString SDImportModelProblem(const TProgramState &state) {
    // The LoadSDData menu flag of the stored model decides, as for logos.
    if (ModelMenus(state.Model.ModelNo).LoadSDData) return QString();
    return QString(
               "sdimport: the %1 writes no SD card (run test first when another register is "
               "attached)")
        .arg(state.Texts.ModelNames.value(state.Model.ModelNo));
}

// The kind is not used here. A failed conversion and a failed staging both give exit status 2, and
// the operator has been told in each case.
int PrepareLogo(TProgramState &state, IOperator &op, TLogoKind, const QString &picture) {
    QByteArray record;
    if (!ConvertLogoFile(state, picture, op, record)) return 2;
    if (!StageLogo(state, record, op)) return 2;
    return 0;
}

int RunSDImport(TProgramState &state, IOperator &op, const QString &folder, const QString &file) {
    // The item files must take the result before anything is read.
    for (const char *ext : {".PLU", ".DEP", ".RCY"}) {
        const QString path = WithExtension(file, ext);
        if (const QString why = ItemFileSaveProblem(path); !why.isEmpty()) {
            std::fprintf(stderr, "veltrano-cli: cannot write %s: %s\n",
                         path.toLocal8Bit().constData(), why.toLocal8Bit().constData());
            return 2;
        }
    }
    const TMessageTexts &t = state.Texts.MessageTexts;
    // The folder is made absolute before reading, so the card's Folder and BackupPath do not
    // depend on the working directory.
    const TSDCard card = ReadSDCard(state, QFileInfo(folder).absoluteFilePath());
    if (!card.Ignored.isEmpty()) op.Information(t.sSDIgnored.arg(card.Ignored.join(", ")));
    // A refused card is checked before an empty one; both end with status 1 after the operator is
    // told.
    if (card.Refused()) {
        op.Error(SDRefusal(card, t));
        return 1;
    }
    if (card.Empty()) {
        op.Error(t.sSDEmpty.arg(card.Folder));
        return 1;
    }
    // The item files, the copy of the old settings and SYSTEM.CFG in one
    // save: either all of them take the card or none changes.
    state.Tables.NewDocument();
    ApplySDCard(state, card);
    const QList<TFileToSave> files = card.SettingsFiles() + ItemFilesToSave(state.Tables, file);
    QString why;
    qsizetype failed = 0;
    // On failure, `failed` is the index in `files` of the file that could not be saved. value()
    // gives a default entry if that index is outside the list.
    if (!SaveFilesAtomically(files, &why, &failed)) {
        std::fprintf(stderr, "veltrano-cli: cannot write %s: %s\n",
                     files.value(failed).Path.toLocal8Bit().constData(),
                     why.toLocal8Bit().constData());
        return 1;
    }
    // The count of kept setting changes and the backup path are reported only after the save
    // succeeded.
    if (!card.SettingChanges.isEmpty())
        op.Information(
            t.sSDSettingsKept.arg(QString::number(card.SettingChanges.size()), card.BackupPath()));
    return 0;
}

int HandleSDImport(TCliRun &run) {
    const QString folder = run.Args[1];
    // A missing folder and a model without SD cards are usage errors (status 2), while failures
    // reading or saving the card give 1.
    if (!QFileInfo(folder).isDir()) return Usage(folder + ": no such folder");
    if (const QString why = SDImportModelProblem(run.State); !why.isEmpty()) return Usage(why);
    // The second argument gets .PLU when it has no extension, and the other two item files are
    // derived from it.
    return RunSDImport(run.State, run.Operator, folder, WithDefaultExtension(run.Args[2], ".PLU"));
}
