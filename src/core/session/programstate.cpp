/*
 * Carries out TProgramState's folder helpers, its loading from SYSTEM.CFG and the pair that
 * isolates a worker-thread session. CopyForSession builds a fresh state field by field, because
 * copying is deleted and the tables must point into the copy's own texts. TakeFromSession merges
 * back only the model, tables, fast keys and the trace notice, writing PLU and department cells
 * one by one so an open view is not reset.
 */
#include "session/programstate.h"

#include <QDir>
#include <QFileInfo>

#include "fastkeys/fastkeystore.h"
#include "settings/appsettings.h"
#include "settings/inifile.h"
#include "settings/registerlist.h"
#include "settings/registertablestore.h"

// Makes the path absolute and clean, then ends it with '/'; from /home/u, "data/../x" gives
// "/home/u/x/", and "/" stays "/".
QString WithTrailingSeparator(const QString &dir) {
    QString d = QDir::cleanPath(QDir(dir).absolutePath());
    if (!d.endsWith('/')) d += '/';
    return d;
}

// Relies on ProgramDir or StagingHome ending in a separator; the folder is made on each call so
// callers can write into it at once.
QString TProgramState::StagingDir() const {
    const QString dir = (StagingHome.isEmpty() ? ProgramDir : StagingHome) + "staging/";
    QDir().mkpath(dir);
    return dir;
}

// Unlike StagingDir, nothing is created here.
QString TProgramState::KnownImagesDir() const {
    return (KnownHome.isEmpty() ? ProgramDir : KnownHome) + "registers/";
}

void TProgramState::LoadStartSettings() {
    TIniFile ini(SettingsPath());
    CompanyName = ini.ReadString(appkeys::Version, appkeys::CompanyName, QString());
    // Missing keys fall back to page 16 and model 0; a Service of -1 also selects model 0.
    UpdatePage = ini.ReadInteger(appkeys::Address, appkeys::Update, 16);
    const int service = ini.ReadInteger(appkeys::Other, appkeys::Service, 0);
    Model.SelectModel(service >= 0 && service < ModelCount ? service : 0);
    ReadFastKeyTables(ini, FastKeys);
    ReadRegisterTables(ini, RegisterTables);
}

QString TProgramState::SettingsFileProblem() const {
    const TIniFile ini(SettingsPath());
    // Only an oversized file is a problem; the message gives the path, its size and
    // TIniFile::MaxFileSize.
    if (!ini.IsTooLarge()) return QString();
    return Texts.MessageTexts.sSettingsTooLarge.arg(
        SettingsPath(), QString::number(QFileInfo(SettingsPath()).size()),
        QString::number(TIniFile::MaxFileSize));
}

void TProgramState::LoadCommSettings() {
    TIniFile ini(SettingsPath());
    PortNo = ini.ReadInteger(appkeys::Comm, appkeys::Port, 1);
    BaudIndex = ini.ReadInteger(appkeys::Comm, appkeys::BaudRate, 0);
    SessionSpeed = ReadCommSessionSpeed(ini);
    // The number is stored as read; selecting and applying it are left to other calls.
    Model.ModelNo = ini.ReadInteger(appkeys::Other, appkeys::Service, 0);
}

QString TProgramState::ApplyModel() {
    // The model is applied first because the tables then take their limits from it.
    Model.ApplyModel(Texts.ModelNames);
    Tables.ApplyModel(Model);
    return Model.CurrentModel.Title;
}

std::unique_ptr<TProgramState> TProgramState::CopyForSession() const {
    auto copy = std::make_unique<TProgramState>();
    copy->ProgramDir = ProgramDir;
    copy->StagingHome = StagingHome;
    copy->KnownHome = KnownHome;
    copy->PortNo = PortNo;
    copy->BaudIndex = BaudIndex;
    copy->PortDevice = PortDevice;
    copy->SessionSpeed = SessionSpeed;
    copy->RegisterName = RegisterName;
    copy->CompanyName = CompanyName;
    copy->UpdatePage = UpdatePage;
    copy->Model = Model;
    copy->Texts = Texts;
    // The tables are copied part by part rather than whole, so the copy's Tables stays bound to
    // the copy's Texts.
    copy->Tables.PLU = Tables.PLU;
    copy->Tables.Dept = Tables.Dept;
    copy->Tables.Recy = Tables.Recy;
    copy->Tables.Modified = Tables.Modified;
    copy->FastKeys = FastKeys;
    copy->RegisterTables = RegisterTables;
    copy->TraceFile = TraceFile;
    copy->TraceFailureShown = TraceFailureShown;
    return copy;
}

namespace {

// Writes into `to` the cells of `from` that differ; the whole table when the
// row counts differ.
void TakeCells(TItemTable &to, const TItemTable &from) {
    // When the shape differs, cell-by-cell comparison is impossible, so the whole table is
    // replaced.
    if (to.RowCount() != from.RowCount() || to.ColumnCount() != from.ColumnCount()) {
        to = from;
        return;
    }
    if (to.SharesCellsWith(from)) return;
    // One batch spans every SetCell of the loop; rows and columns count from 1.
    TItemTable::Batch batch(to);
    for (int row = 1; row <= to.LastRow(); ++row)
        for (int col = 1; col <= to.LastColumn(); ++col)
            // The session's copy shares the text of every cell it left alone.
            if (const QString &cell = from.CellAt(row, col);
                !cell.isSharedWith(to.CellAt(row, col)) && cell != to.CellAt(row, col))
                to.SetCell(row, col, cell);
}

}  // namespace

// Port, paths, texts and register tables are not taken back: the session cannot have changed what
// the window owns there.
void TProgramState::TakeFromSession(const TProgramState &session) {
    Model = session.Model;
    TakeCells(Tables.PLU, session.Tables.PLU);
    TakeCells(Tables.Dept, session.Tables.Dept);
    Tables.Recy = session.Tables.Recy;
    Tables.Modified = session.Tables.Modified;
    FastKeys = session.FastKeys;
    TraceFailureShown = session.TraceFailureShown;
}
