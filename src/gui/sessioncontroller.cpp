#include "sessioncontroller.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <algorithm>

#include "documentcontroller.h"
#include "items/itemdialogs.h"
#include "items/itemtable.h"
#include "link/detectportdlg.h"
#include "link/linkengine.h"
#include "link/portmap.h"
#include "link/portopener.h"
#include "progressform.h"
#include "session/backupdlg.h"
#include "session/changeddownload.h"
#include "session/fleetdownload.h"
#include "session/logotransfer.h"
#include "session/multidownloaddlg.h"
#include "session/programstate.h"
#include "session/registerchoice.h"
#include "session/registercopy.h"
#include "session/registerdownload.h"
#include "session/registertransfer.h"
#include "session/registry.h"
#include "session/reportupload.h"
#include "session/sdcard.h"
#include "session/servicesessions.h"
#include "session/sessions.h"
#include "session/sessionworker.h"
#include "session/transferdlgs.h"
#include "settings/driverfrm.h"
#include "settings/logopreviewdlg.h"
#include "settings/logosddialogs.h"
#include "settings/registertablefrms.h"
#include "settings/servicepassword.h"
#include "text/helpers.h"

namespace {

// Runs a session started from a modal editor. The progress window must take
// the operator's OK and Cancel above that editor, or an error line would wait
// for a button nobody can press; so for that session it shows as modal too.
bool AboveModalEditor(QWidget *progress, const std::function<bool()> &session) {
    const bool overModal = QApplication::activeModalWidget() != nullptr;
    if (overModal) progress->setWindowModality(Qt::ApplicationModal);
    const bool ok = session();
    if (overModal) progress->setWindowModality(Qt::NonModal);
    return ok;
}

}  // namespace

TSessionController::TSessionController(TProgramState &state, TDocumentController &document,
                                       TProgressForm &progress, QWidget *window,
                                       std::function<void(QWidget *)> translate)
    : State(state),
      Document(document),
      ProgressForm(progress),
      Window(window),
      Translate(std::move(translate)) {
    Engine = std::make_unique<TLinkEngine>();
    Sessions = std::make_unique<TSessions>(State, *Engine, ProgressForm);
    RegisterItemTransfers(*Sessions);
    UploadDlg = new TUploadDlg(State, &ProgressForm, Window);
    DownloadDlg = new TDownloadDlg(State, &ProgressForm, Window);
}

// The sessions use the link: as members they go before it, a child freed
// after them.
TSessionController::~TSessionController() = default;

TDetectPortDlg *TSessionController::DetectDialog() {
    // The port list is taken when the dialog is made.
    if (!DetectPortDlg) {
        DetectPortDlg = new TDetectPortDlg(State, &ProgressForm, Window);
        Translate(DetectPortDlg);
    }
    return DetectPortDlg;
}

TLogoSdDialogs &TSessionController::LogoDialogs() {
    if (!LogoSdDialogs) SetLogoDialogs(new TLogoSdDialogs(this));
    return *LogoSdDialogs;
}

void TSessionController::SetLogoDialogs(TLogoSdDialogs *dialogs) {
    LogoSdDialogs = dialogs;
    if (!LogoSdDialogs->Texts) LogoSdDialogs->Texts = &State.Texts.MessageTexts;
    if (!LogoSdDialogs->Translate) LogoSdDialogs->Translate = Translate;
}

std::unique_ptr<TBackupDlg> TSessionController::MakeBackupDlg(const QList<TBackup> &backups) {
    auto dialog = std::make_unique<TBackupDlg>(backups, State.Texts, Window);
    Translate(dialog.get());
    return dialog;
}

std::unique_ptr<TLogoPreviewDlg> TSessionController::MakeLogoPreview(const QByteArray &record,
                                                                     const QString &caption) {
    return LogoDialogs().MakePreview(Window, record, caption);
}

// The one-at-a-time rule

bool TSessionController::RunSession(const std::function<bool()> &command) {
    if (InSession) return false;
    // A session goes on after its progress window has closed on a Cancel: it
    // still sends its disconnects and closes the port. Until then the window
    // stays disabled, and nothing else may open the port.
    struct TRunning {
        TSessionController &Controller;
        explicit TRunning(TSessionController &controller) : Controller(controller) {
            Controller.InSession = true;
            Controller.ProgressForm.HoldMainWindow(true);
        }
        ~TRunning() {
            Controller.InSession = false;
            Controller.ProgressForm.HoldMainWindow(false);
        }
    };
    bool ok;
    {
        TRunning running(*this);
        ok = command();
    }
    // A log line that could not be written is said last.
    if (!LogWarning.isEmpty()) emit StatusLine(std::exchange(LogWarning, QString()));
    // What a session wrote into the tables (refusal marks) is no step of the
    // operator's; an upload has made its own step already.
    Document.AbsorbChanges();
    if (CloseAfterSession) {
        CloseAfterSession = false;
        Window->close();
    }
    return ok;
}

void TSessionController::Call(const std::function<void(TSessionSide &)> &session) {
    // The window's tables and settings stay as they are while the worker
    // works on its copy; what the session changed comes back when it ends.
    RunSessionInWorker(State, *Engine, ProgressForm,
                       [&](TProgramState &state, TLinkEngine &link, IOperator &op) {
                           TSessions sessions(state, link, op);
                           RegisterItemTransfers(sessions);
                           RegisterTableTransfers(sessions, state.RegisterTables);
                           TServiceSessions service(state, link, op);
                           TSessionSide side{state, link, op, sessions, service};
                           session(side);
                           return TSessionResult{};
                       });
}

void TSessionController::CloseWhenEnded() {
    // The session is on the stack below the close: it must return before the
    // window goes.
    CloseAfterSession = true;
    if (ProgressForm.isVisible()) ProgressForm.CloseAsOperator();
    if (DetectPortDlg && DetectPortDlg->isVisible()) DetectPortDlg->reject();
    if (MultiDlg) MultiDlg->CancelAndClose();
}

TSessionResult TSessionController::Download(const TDownloadRequest &request) {
    TSessionResult result;
    Call([&](TSessionSide &side) { result = side.Sessions.Download(request); });
    PresentFailure(result);
    return result;
}

TSessionResult TSessionController::Upload(const TUploadRequest &request) {
    TSessionResult result;
    Call([&](TSessionSide &side) { result = side.Sessions.Upload(request); });
    PresentFailure(result);
    return result;
}

// What the status bar says

void TSessionController::PresentFailure(const TSessionResult &result) {
    if (result.Ok()) return;
    const TMessageTexts &t = State.Texts.MessageTexts;
    // A register that did not answer at all: say where it was looked for and
    // what to check.
    if (result.Failure == TSessionFailure::NoAnswer)
        emit StatusLine(t.sNoAnswer.arg(SessionDevice()));
    // The port or a file failed before any item: its message box said why.
    else if (result.Failure == TSessionFailure::PCSide && result.Item < 0)
        emit StatusLine(QString());
    else
        emit StatusLine(DescribeFailure(result, t));
}

QString TSessionController::SessionDevice() const {
    return State.PortDevice.isEmpty() ? MapPortName(PortName(State.PortNo), State.SettingsPath())
                                      : State.PortDevice;
}

QString TSessionController::AnsweringRegister() const {
    return State.Texts.MessageTexts.sRegisterOn.arg(
        State.Texts.ModelNames.value(State.Model.ModelNo), SessionDevice());
}

QString PLUDownloadSummary(const TItemTable &plu, int first, int last, const TMessageTexts &t) {
    constexpr int Listed = 10;  // refused rows named; more are counted only
    const int sent = std::max(0, last - first + 1);
    QStringList refused;
    int refusedCount = 0;
    for (int row = std::max(first, 1); row <= std::min(last, plu.LastRow()); ++row) {
        if (!plu.IsRefused(row)) continue;
        if (++refusedCount <= Listed) refused << QString::number(row);
    }
    QString line = (sent == 1 ? t.sPLUSentOne : t.sPLUSent).arg(sent);
    if (refusedCount == 0) return line + t.sNoneRefused;
    line += t.sRefusedRows.arg(refusedCount) + refused.join(", ");
    if (refusedCount > Listed) line += ", ...";
    return line;
}

// The Communication menu

void TSessionController::TestItemClick() {
    RunSession([this] {
        TSessionResult result;
        Call([&](TSessionSide &side) { result = side.Sessions.Test(); });
        // The state has the register's model now: the window unlocks its
        // commands and applies it.
        if (result.Ok()) {
            emit RegisterFound();
            emit ModelFound();
        }
        emit StatusLine(result.Ok() ? AnsweringRegister() : QString());
        PresentFailure(result);
        return result.Ok();
    });
}

void TSessionController::DetectportItemClick() {
    // The search connects to the ports one by one from its dialog: it runs as
    // a session.
    RunSession([this] {
        DetectDialog()->ShowDetect();
        return true;
    });
}

void TSessionController::DownloadItemClick() {
    RunSession([this] {
        // The cells being edited must pass their checks before anything is sent.
        if (!Document.CheckAllEdits()) return false;
        if (!DownloadDlg->ShowDownloadDialog()) return false;
        const TMessageTexts &t = State.Texts.MessageTexts;
        const TDownloadRequest request = DownloadDlg->Request();
        const TDownloadItems items = request.Items;
        const bool withPLU = items.contains(TDownloadItem::PLU);
        QStringList result;
        TTransferLogEntry log;
        log.Items = LogItemNames(request);
        if (withPLU) log.PLUs = Fill(QString("%1-%2"), request.Range.First, request.Range.Last);
        log.Verification = t.sNotVerified;
        // What the download leaves out needs no backup.
        TDownloadRequest overwritten = request;
        overwritten.Items = items.Without(ItemsWithoutData(State, items));
        // Only what differs from what the register is known to hold: the
        // backup holds the records about to change.
        const bool changedOnly = DownloadDlg->SendOnlyChanges();
        if (changedOnly) {
            const TChangePlan plan = KnownChanges(State, overwritten).Plan;
            overwritten.Items = plan.Items;
            if (!plan.PLU.isEmpty()) overwritten.Range = {plan.PLU.first(), plan.PLU.last()};
        }
        if (DownloadDlg->BackupBox->isChecked() && !ItemsToBackUp(overwritten.Items).isEmpty()) {
            TBackup backup;
            Call([&](TSessionSide &side) {
                backup = BackupRegister(side.State, side.Link, side.Operator, overwritten,
                                        DefaultBackupRoot(State));
            });
            if (!backup.Ok()) {
                ProgressForm.CloseProgress();
                Document.Messages().Error(t.sBackupFailed.arg(backup.Error));
                return false;
            }
            result << t.sBackupIn.arg(QDir::toNativeSeparators(backup.Dir));
            log.Backup = backup.Dir;
        }
        TSessionResult sent;
        int first = request.Range.First, last = request.Range.Last;
        int status = 0;  // as the command line's exit status
        if (changedOnly) {
            TChangedDownload changed;
            const quint32 seed = QRandomGenerator::global()->generate();
            Call([&](TSessionSide &side) {
                changed = DownloadChanges(side.Sessions, request, seed);
            });
            sent = changed.Session;
            PresentFailure(sent);
            const TChangePlan &plan = changed.Changes.Plan;
            QStringList numbers;
            for (const int no : plan.PLU) numbers << QString::number(no);
            log.PLUs = numbers.join(',');
            log.Acknowledged = AcknowledgedPLUs(State.Tables.PLU, sent, plan.PLU);
            log.AcknowledgedKnown = true;
            status = !changed.Differs.isEmpty() ? int(TDownloadEnd::RegisterChanged)
                     : changed.NoImage()        ? int(TDownloadEnd::NotSent)
                                                : SessionEndStatus(sent);
            if (!changed.Refusal.isEmpty()) log.Detail = changed.Refusal;
            if (!plan.PLU.isEmpty()) {
                first = plan.PLU.first();
                last = plan.PLU.last();
            }
            if (sent.Ok())
                result << Fill(t.sRecordsSent,
                               changed.Sent() + (plan.Recycling ? 1 : 0) +
                                   (plan.Parameters ? 1 : 0) + (plan.FastKeys ? 1 : 0),
                               changed.AlreadyRight());
        } else {
            sent = Download(request);
            if (withPLU) {
                QList<int> rows;
                for (int no = first; no <= last; ++no) rows << no;
                log.Acknowledged = AcknowledgedPLUs(State.Tables.PLU, sent, rows);
                log.AcknowledgedKnown = true;
            }
            status = SessionEndStatus(sent);
        }
        if (log.Detail.isEmpty()) log.Detail = SessionEndDetail(sent, t);
        const bool ok = sent.Ok();
        // A PLU range broken off part way: the register holds the new records
        // up to where it got and its old ones after.
        const int reached = first + sent.Progress.Sent - 1;
        if (!ok && withPLU && sent.Item == static_cast<int>(TDownloadItem::PLU) &&
            sent.Progress.Sent > 0 && reached < last)
            emit StatusLine(DescribeFailure(sent, t) + "; " +
                            Fill(t.sDownloadMix, first, reached, reached + 1, last));
        // What the register refused, before the verification marks what differs.
        if (ok && withPLU && !changedOnly)
            result.prepend(PLUDownloadSummary(State.Tables.PLU, first, last, t));
        // A table the program holds nothing of the operator's for was left out.
        for (const TDownloadItem item : {TDownloadItem::Department, TDownloadItem::Recycling})
            if (ok && sent.SkippedItems.contains(item))
                result << (item == TDownloadItem::Department ? t.sNotSentNoDepartment
                                                             : t.sNotSentNeverGiven)
                              .arg(Sessions->DownloadItemName(item));
        // Only what was sent can be compared.
        const TDownloadItems sentItems = sent.DownloadedItems;
        if (ok && DownloadDlg->VerifyBox->isChecked() && !sentItems.isEmpty()) {
            TVerifyResult v;
            Call([&](TSessionSide &side) {
                v = VerifyDownload(side.State, side.Link, side.Operator, sentItems, first, last);
            });
            log.Verification = v.ReadOk
                                   ? Fill(QString("%1 records compared, %2 sent again, %3 differ"),
                                          v.Checked, v.Resent, int(v.Differences.size()))
                                   : QStringLiteral("the read-back failed");
            if (!v.ReadOk)
                status = int(TDownloadEnd::Failed);
            else if (!v.Differences.isEmpty())
                status = int(TDownloadEnd::Differs);
            if (!v.ReadOk) {
                result << t.sVerifyNotRead;
            } else if (v.Differences.isEmpty()) {
                result << t.sRecordsVerified.arg(v.Checked);
            } else {
                result << (v.Differences.size() == 1
                               ? t.sRecordDiffers
                               : Fill(t.sRecordsDiffer, v.Differences.size()));
                QStringList lines{t.sRecordsStillDiffer.arg(v.Differences.size())};
                for (int i = 0; i < v.Differences.size() && i < 20; ++i)
                    lines << Fill(QString("%1 %2: %3"), v.Differences[i].Item,
                                  v.Differences[i].Record, v.Differences[i].Field);
                Document.Messages().Error(lines.join('\n'));
            }
        } else if (ok && !sentItems.isEmpty()) {
            result << t.sNotVerified;
        }
        // Every item sent, by name, before what is said of them.
        QStringList names;
        for (QString name : sent.DoneNames) {
            if (name.startsWith(t.Download)) name.remove(0, t.Download.size());
            names << name;
        }
        if (ok && !names.isEmpty()) result.prepend(Fill(t.sItemsSent, names.join(", ")));
        if (ok && !result.isEmpty()) emit StatusLine(result.join("; "));
        LogTransfer(log, "download", status);
        return ok;
    });
}

void TSessionController::RestoreBackupItemClick() {
    RunSession([this] {
        const QList<TBackup> backups = ListBackups(DefaultBackupRoot(State));
        const std::unique_ptr<TBackupDlg> dialog = MakeBackupDlg(backups);
        if (Document.Dialogs()->Exec(*dialog) != QDialog::Accepted || !dialog->Chosen())
            return false;
        const TBackup backup = *dialog->Chosen();
        const TMessageTexts &t = State.Texts.MessageTexts;
        // The parameter image carries the service information, which stands
        // behind the service password; a wrong answer sends nothing and says so.
        if (backup.Image.HoldsServiceInfo()) {
            const QString answer = AskPassword ? AskPassword(t.sPassword, t.sPassword + ":") : "";
            const TSecretCheck check =
                CheckSecret(State.SettingsPath(), TSecret::ServicePassword, answer);
            if (check == TSecretCheck::Broken && !TrimAnswer(answer).isEmpty())
                Document.Messages().Error(t.sSecretBroken.arg(
                    t.sServicePasswordName, State.SettingsPath(), accesskeys::ServicePassword));
            if (check == TSecretCheck::NoMatch && !TrimAnswer(answer).isEmpty())
                emit StatusLine(t.sWrongPassword);
            if (check != TSecretCheck::Match) return false;
        }
        QString question = t.sRestoreConfirm.arg(backup.Taken);
        if (const int n = backup.Image.EmptyPLUs())
            question += "\n\n" + t.sRestoreClearsPLUs.arg(n);
        if (Document.Messages().Question(question) != TAnswer::Yes) return false;
        TRestoreResult sent;
        Call([&](TSessionSide &side) {
            sent = RestoreBackup(side.State, side.Link, side.Operator, backup);
        });
        TTransferLogEntry log;
        for (const TUploadItemInfo &info : UploadItemTable)
            if (backup.Items.contains(info.Item)) log.Items << info.CliName;
        if (backup.RangeLast >= backup.RangeFirst)
            log.PLUs = Fill(QString("%1-%2"), backup.RangeFirst, backup.RangeLast);
        log.Backup = backup.Dir;
        log.Verification = t.sNotVerified;
        log.Detail = sent.Refusal.isEmpty() ? SessionEndDetail(sent.Session, t) : sent.Refusal;
        LogTransfer(
            log, "restore",
            sent.Refusal.isEmpty() ? SessionEndStatus(sent.Session) : int(TDownloadEnd::NotSent));
        if (sent.Ok()) emit StatusLine(t.sBackupSent.arg(backup.Taken));
        // The line that said why nothing was sent has been shown.
        if (sent.Refusal.isEmpty()) PresentFailure(sent.Session);
        return sent.Ok();
    });
}

void TSessionController::UploadItemClick() {
    RunSession([this] {
        if (!UploadDlg->ShowUploadDialog()) return false;
        const TUploadRequest request = UploadDlg->Request();
        // The upload replaces the tables it reads: unsaved edits are offered
        // a save first.
        const TUploadItems &items = request.Items;
        const bool tables = items.contains(TUploadItem::PLU) ||
                            items.contains(TUploadItem::Department) ||
                            items.contains(TUploadItem::Recycling);
        if (tables && !Document.AskToSave()) return false;
        const TSessionResult read = Upload(request);
        const bool ok = read.Ok();
        if (ok)
            emit StatusLine(read.DoneNames.join(", ") + "; " +
                            (read.ReadsConfirmed ? State.Texts.MessageTexts.sReadsConfirmed
                                                 : State.Texts.MessageTexts.sNotVerified));
        // An upload into the tables is one step the operator can undo.
        Document.CheckpointTables("Upload");
        Document.UpdateCaption();
        return ok;
    });
}

void TSessionController::UploadRPItemClick() {
    RunSession([this] {
        QString report;
        TSessionResult result;
        Call([&](TSessionSide &side) {
            result = UploadReport(side.State, side.Link, side.Operator, report);
        });
        PresentFailure(result);
        if (!result.Ok()) return false;
        emit ReportRead(report);
        // A register with no PLU sales answers with no text at all.
        if (report.trimmed().isEmpty()) emit StatusLine(State.Texts.MessageTexts.sReportEmpty);
        return true;
    });
}

// The settings editors

bool TSessionController::SendAndSay(TDownloadItem item) {
    const bool ok = DownloadAndLog({{item}, {}, {}}).Ok();
    if (ok)
        emit StatusLine(
            Fill(State.Texts.MessageTexts.sItemsSent, Sessions->DownloadItemName(item)));
    return ok;
}

void TSessionController::ConnectEditors(TServiceInfo *serviceInfo) {
    QWidget *progress = &ProgressForm;
    serviceInfo->SetTransfers(
        [this, progress] {
            return AboveModalEditor(progress,
                                    [this] { return SendAndSay(TDownloadItem::ServiceInfo); });
        },
        [this, progress] {
            return AboveModalEditor(progress, [this] {
                return Upload({{TUploadItem::Parameter}, {}}).Ok();
            });
        });
    // The editors' buttons run their work through the one-at-a-time rule.
    serviceInfo->RunSession = [this](const std::function<bool()> &work) {
        return RunSession(work);
    };
}

void TSessionController::ConnectTableEditor(TRegisterTableEditor *editor, TDownloadItem item) {
    editor->SetDownload([this, item] { return SendAndSay(item); });
    editor->RunSession = [this](const std::function<bool()> &work) { return RunSession(work); };
}

TSessionResult TSessionController::TestRegister(const TRegisterEntry &entry) {
    TSessionResult result;
    result.Failure = TSessionFailure::PCSide;  // until the Test has run
    RunSession([&] {
        return AboveModalEditor(&ProgressForm, [&] {
            const std::unique_ptr<TProgramState> probe = State.CopyForSession();
            UseRegister(*probe, entry);
            result = RunSessionInWorker(*probe, *Engine, ProgressForm,
                                        [](TProgramState &state, TLinkEngine &link, IOperator &op) {
                                            TSessions sessions(state, link, op);
                                            sessions.KeepTestedModel = false;
                                            return sessions.Test();
                                        });
            return result.Ok();
        });
    });
    return result;
}

// Service functions

bool TSessionController::DownloadParameters() {
    return RunSession([this] { return DownloadAndLog({{TDownloadItem::Parameter}, {}, {}}).Ok(); });
}

bool TSessionController::MemoryDump(const TDumpRange &range, const TDumpFiles &files) {
    return RunSession([&] {
        TSessionResult result;
        Call([&](TSessionSide &side) { result = side.Service.MemoryDump(range, files); });
        PresentFailure(result);
        return result.Ok();
    });
}

bool TSessionController::ProgramDownload(const QString &path) {
    return RunSession([&] {
        TSessionResult result;
        Call([&](TSessionSide &side) { result = side.Service.ProgramDownload(path); });
        PresentFailure(result);
        TTransferLogEntry log;
        log.Items << "program";
        log.Detail = QFileInfo(path).fileName();
        if (const QString why = SessionEndDetail(result, State.Texts.MessageTexts); !why.isEmpty())
            log.Detail += ": " + why;
        LogTransfer(log, "program", SessionEndStatus(result));
        return result.Ok();
    });
}

// Head Logo, Tail Logo and Load SD Data

bool TSessionController::SendLogo(TLogoKind kind) {
    return RunSession([this, kind] {
        const QString path = LogoDialogs().OpenLogoFile(Window);
        if (path.isEmpty()) return false;
        // Nothing is kept or sent of a picture that cannot be read, nor of
        // one the operator does not confirm.
        QByteArray record;
        if (!ConvertLogoFile(State, path, Document.Messages(), record)) return false;
        const QString caption = Sessions->DownloadItemName(TDownloadItem::Logo, kind);
        if (!LogoDialogs().ConfirmLogo(Window, record, caption)) return false;
        if (!StageLogo(State, record, Document.Messages())) return false;
        const bool ok = DownloadAndLog(LogoDownload(kind)).Ok();
        if (ok) {
            const QImage logo = LogoImage(record);
            emit StatusLine(
                Fill(State.Texts.MessageTexts.sLogoSent, caption, logo.width(), logo.height()));
        }
        return ok;
    });
}

void TSessionController::HeadLogoItemClick() {
    SendLogo(TLogoKind::Head);
}

void TSessionController::TailLogoItemClick() {
    SendLogo(TLogoKind::Tail);
}

void TSessionController::LoadSDDataItemClick() {
    const QString folder = LogoDialogs().ChooseSDFolder(Window, SDFolderSetting(State));
    if (folder.isEmpty()) return;
    // The import replaces both tables: unsaved edits are offered a save first.
    if (!Document.AskToSave()) return;
    Document.CloseEditors();
    // Nothing changes before the operator has said yes to the settings the
    // card replaces; a refused or empty card changes nothing at all.
    if (!LoadSDData(State, folder, Document.Messages())) return;
    Document.TablesReplaced();
    emit StatusLine(State.Texts.MessageTexts.sSDLoaded.arg(folder));
}

int TSessionController::PriceDecimals() const {
    return Sessions->EcrStatus.PriceDecimals;
}

// Communication > Download to registers...

void TSessionController::DownloadRegistersItemClick() {
    RunSession([this] {
        // The cells being edited must pass their checks before anything is sent.
        if (!Document.CheckAllEdits()) return false;
        TMultiDownloadDlg dialog(State, *DownloadDlg, Engine->Timing, Window);
        Translate(&dialog);
        MultiDlg = &dialog;
        dialog.exec();
        MultiDlg = nullptr;
        const TFleetDownload *run = dialog.Run();
        if (!run || !run->Done()) return false;
        emit StatusLine(
            Fill(State.Texts.MessageTexts.sMultiSummary, run->Succeeded(), run->Count()));
        return run->Succeeded() == run->Count();
    });
}

// The transfer log

void TSessionController::LogTransfer(TTransferLogEntry entry, const QString &command, int status) {
    FillTransferLogEntry(entry, State, command, status);
    const QString path = TransferLogPath(State.ProgramDir);
    if (QString why; !AppendTransferLog(path, entry, &why)) {
        LogWarning = Fill(State.Texts.MessageTexts.sLogNotWritten,
                          QDir::toNativeSeparators(path) + ": " + why);
        // Outside a command nothing says it later.
        if (!InSession) emit StatusLine(std::exchange(LogWarning, QString()));
    }
}

TSessionResult TSessionController::DownloadAndLog(const TDownloadRequest &request) {
    const TSessionResult result = Download(request);
    TTransferLogEntry log;
    log.Items = LogItemNames(request);
    log.Verification = State.Texts.MessageTexts.sNotVerified;
    log.Detail = SessionEndDetail(result, State.Texts.MessageTexts);
    LogTransfer(log, "download", SessionEndStatus(result));
    return result;
}
