#include "sdcard.h"

#include <QDir>

#include "fastkeys/fastkeystore.h"
#include "fastkeys/sdfastkeys.h"
#include "items/sdimport.h"
#include "session/programstate.h"
#include "settings/appsettings.h"
#include "settings/inifile.h"
#include "settings/sdsystemset.h"
#include "text/operator.h"

QString SDFolderSetting(const TProgramState &state) {
    return TIniFile(state.SettingsPath()).ReadString(appkeys::Other, appkeys::DirStr, QString());
}

QStringList SDFileKinds(const QString &fileName) {
    const QString upper = fileName.toUpper();
    QStringList kinds;
    for (const char *word : {"DEP", "PLU", "RECYCLE", "FASTKEY", "SYSTEMSET"})
        if (upper.contains(QLatin1String(word))) kinds << QLatin1String(word);
    return kinds;
}

bool LoadSDData(TProgramState &state, const QString &folder, IOperator &op) {
    const TMessageTexts &t = state.Texts.MessageTexts;
    const QDir dir(folder);
    if (!dir.exists()) {
        op.Error(t.sFileNotRead.arg(folder, t.sNoSuchFolder));
        return false;
    }
    TItemTables &tables = state.Tables;
    tables.PLU.ResetGrid();
    tables.Dept.ResetGrid();

    // Plain files only: a pipe or a device that happens to end in ".hex" is
    // no table, and reading it could wait for ever. In the order of their
    // names, as a Windows folder lists them, so that the result never depends
    // on how a Linux file system happens to order its entries.
    bool fastKeysRead = false;
    const QStringList files = dir.entryList({"*.hex"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : files) {
        const QString path = dir.filePath(name);
        for (const QString &kind : SDFileKinds(name)) {
            QString error;
            bool ok = true;
            if (kind == "DEP") {
                ok = ImportSDDepartments(tables.Dept, path, &error);
            } else if (kind == "PLU") {
                ok = ImportSDPLU(tables.PLU, state.Model, path, &error);
            } else if (kind == "RECYCLE") {
                ok = ImportSDRecycling(tables.Recy, path, &error);
            } else if (kind == "FASTKEY") {
                ok = ImportSDFastKeys(state.FastKeys.FastKeysEJ, path, &error);
                fastKeysRead |= ok;
            } else {
                const TSystemSetResult r =
                    ImportSDSystemSet(path, state.Model.HeaderWidth, state.SettingsPath());
                switch (r.What) {
                    case TSystemSetImport::TooLong:
                        op.Error(t.sSDSystemSetTooLong.arg(path).arg(r.Size));
                        break;
                    case TSystemSetImport::NotRead:
                        ok = false;
                        error = r.Error;
                        break;
                    case TSystemSetImport::NotStored:
                        op.Error(t.sSettingsNotSaved.arg(state.SettingsPath(), r.Error));
                        return false;
                    default:
                        break;
                }
            }
            if (!ok) {
                op.Error(t.sFileNotRead.arg(path, error));
                return false;
            }
        }
    }
    // The fast sale buttons live in SYSTEM.CFG, as after an upload of them.
    TIniFile ini(state.SettingsPath());
    TIniFile::Batch batch(ini);
    if (fastKeysRead) WriteFastKeysEJ(ini, state.FastKeys.FastKeysEJ);
    ini.WriteString(appkeys::Other, appkeys::DirStr, folder);
    if (!batch.Commit()) {
        op.Error(t.sSettingsNotSaved.arg(ini.FileName(), ini.LastError()));
        return false;
    }
    return true;
}
