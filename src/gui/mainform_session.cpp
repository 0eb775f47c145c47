// The main window's session commands: Test, Download, Upload, PLU report, and
// the one-at-a-time rule every command that talks to the register follows.
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QPlainTextEdit>
#include <algorithm>

#include "items/itemdialogs.h"
#include "items/itemgrid.h"
#include "items/itemtable.h"
#include "items/tablehistory.h"
#include "link/detectportdlg.h"
#include "link/portmap.h"
#include "link/portopener.h"
#include "mainform.h"
#include "progressform.h"
#include "session/backupdlg.h"
#include "session/registercopy.h"
#include "session/registry.h"
#include "session/reportupload.h"
#include "session/sessions.h"
#include "session/transferdlgs.h"
#include "status.h"

void TMainForm::CreateSessionForms() {
    Sessions = std::make_unique<TSessions>(State, *Link, *ProgressForm);
    RegisterItemTransfers(*Sessions);
    Sessions->ApplyModel = [this] { ApplyModel(); };
    Sessions->UnlockCommands = [this] { LockCommands(true); };
    UploadDlg = new TUploadDlg(State, ProgressForm, this);
    DownloadDlg = new TDownloadDlg(State, ProgressForm, this);
}

bool TMainForm::RunSession(const std::function<bool()> &command) {
    if (InSession) return false;
    // A session goes on after its progress window has closed on a Cancel: it
    // still sends its disconnects and closes the port. Until then the window
    // stays disabled, and nothing else may open the port.
    struct TRunning {
        TMainForm &Form;
        explicit TRunning(TMainForm &form) : Form(form) {
            Form.InSession = true;
            Form.ProgressForm->HoldMainWindow(true);
        }
        ~TRunning() {
            Form.InSession = false;
            Form.ProgressForm->HoldMainWindow(false);
        }
    };
    bool ok;
    {
        TRunning running(*this);
        ok = command();
    }
    // What a session wrote into the tables (refusal marks) is no step of the
    // operator's; an upload has made its own step already.
    if (PLUHistory) {
        PLUHistory->Absorb();
        DeptHistory->Absorb();
    }
    if (CloseAfterSession) {
        CloseAfterSession = false;
        close();
    }
    return ok;
}

TSessionResult TMainForm::Download(const TDownloadRequest &request) {
    const TSessionResult result = Sessions->Download(request);
    PresentFailure(result);
    return result;
}

TSessionResult TMainForm::Upload(const TUploadRequest &request) {
    const TSessionResult result = Sessions->Upload(request);
    PresentFailure(result);
    return result;
}

void TMainForm::PresentFailure(const TSessionResult &result) {
    if (result.Ok()) return;
    const TMessageTexts &t = State.Texts.MessageTexts;
    // A register that did not answer at all: say where it was looked for and
    // what to check.
    if (result.Failure == TSessionFailure::NoAnswer)
        StatusLine->SetCaption(t.sNoAnswer.arg(SessionDevice()));
    // The port or a file failed before any item: its message box said why.
    else if (result.Failure == TSessionFailure::PCSide && result.Item < 0)
        StatusLine->SetCaption(QString());
    else
        StatusLine->SetCaption(DescribeFailure(result, t));
}

void TMainForm::closeEvent(QCloseEvent *event) {
    if (!InSession) {
        // Unsaved edits are offered a save first, as New and Open do.
        if (!AskToSave()) return event->ignore();
        return QMainWindow::closeEvent(event);
    }
    // The session is on the stack below this event: it must return before the
    // window goes. Cancel it (or take the error line it waits on) and close
    // when it has ended.
    event->ignore();
    CloseAfterSession = true;
    if (ProgressForm->isVisible()) ProgressForm->CloseAsOperator();
    if (DetectPortDlg && DetectPortDlg->isVisible()) DetectPortDlg->reject();
}

QString TMainForm::SessionDevice() const {
    return State.PortDevice.isEmpty() ? MapPortName(PortName(State.PortNo), State.SettingsPath())
                                      : State.PortDevice;
}

QString TMainForm::AnsweringRegister() const {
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

void TMainForm::TestItemClick() {
    RunSession([this] {
        const TSessionResult result = Sessions->Test();
        StatusLine->SetCaption(result.Ok() ? AnsweringRegister() : QString());
        PresentFailure(result);
        return result.Ok();
    });
}

void TMainForm::DownloadItemClick() {
    RunSession([this] {
        // The cells being edited must pass their checks before anything is sent.
        for (TItemGrid *grid : {PLUGrid, DeptGrid}) {
            if (!grid->CheckCurrentCell()) {
                grid->setFocus();
                return false;
            }
        }
        if (!DownloadDlg->ShowDownloadDialog()) return false;
        const TMessageTexts &t = State.Texts.MessageTexts;
        const TDownloadRequest request = DownloadDlg->Request();
        const TDownloadItems items = request.Items;
        const bool withPLU = items.contains(TDownloadItem::PLU);
        const int first = request.Range.First, last = request.Range.Last;
        QStringList result;
        if (DownloadDlg->BackupBox->isChecked() && !ItemsToBackUp(items).isEmpty()) {
            const TBackup backup =
                BackupRegister(State, *Link, *ProgressForm, request, DefaultBackupRoot(State));
            if (!backup.Ok()) {
                ProgressForm->CloseProgress();
                ItemMessages->Error(t.sBackupFailed.arg(backup.Error));
                return false;
            }
            result << t.sBackupIn.arg(QDir::toNativeSeparators(backup.Dir));
        }
        const bool ok = Download(request).Ok();
        // What the register refused, before the verification marks what differs.
        if (ok && withPLU) result.prepend(PLUDownloadSummary(State.Tables.PLU, first, last, t));
        if (ok && DownloadDlg->VerifyBox->isChecked()) {
            const TVerifyResult v = VerifyDownload(State, *Link, *ProgressForm, items, first, last);
            if (!v.ReadOk) {
                result << t.sVerifyNotRead;
            } else if (v.Differences.isEmpty()) {
                result << t.sRecordsVerified.arg(v.Checked);
            } else {
                result << t.sRecordsDiffer.arg(v.Differences.size());
                QStringList lines{t.sRecordsStillDiffer.arg(v.Differences.size())};
                for (int i = 0; i < v.Differences.size() && i < 20; ++i)
                    lines << QString("%1 %2: %3")
                                 .arg(v.Differences[i].Item)
                                 .arg(v.Differences[i].Record)
                                 .arg(v.Differences[i].Field);
                ItemMessages->Error(lines.join('\n'));
            }
        }
        if (ok && !result.isEmpty()) StatusLine->SetCaption(result.join("; "));
        return ok;
    });
}

void TMainForm::RestoreBackupItemClick() {
    RunSession([this] {
        const QList<TBackup> backups = ListBackups(DefaultBackupRoot(State));
        const std::unique_ptr<TBackupDlg> dialog = MakeBackupDlg(backups);
        if (ItemDialogs->Exec(*dialog) != QDialog::Accepted || !dialog->Chosen()) return false;
        const TBackup backup = *dialog->Chosen();
        const TMessageTexts &t = State.Texts.MessageTexts;
        if (ItemMessages->Question(t.sRestoreConfirm.arg(backup.Taken)) != TAnswer::Yes)
            return false;
        const TSessionResult sent = RestoreBackup(State, *Link, *ProgressForm, backup);
        if (sent.Ok()) StatusLine->SetCaption(t.sBackupSent.arg(backup.Taken));
        PresentFailure(sent);
        return sent.Ok();
    });
}

void TMainForm::UploadItemClick() {
    RunSession([this] {
        if (!UploadDlg->ShowUploadDialog()) return false;
        const TUploadRequest request = UploadDlg->Request();
        // The upload replaces the tables it reads: unsaved edits are offered
        // a save first.
        const TUploadItems &items = request.Items;
        const bool tables = items.contains(TUploadItem::PLU) ||
                            items.contains(TUploadItem::Department) ||
                            items.contains(TUploadItem::Recycling);
        if (tables && !AskToSave()) return false;
        const bool ok = Upload(request).Ok();
        // An upload into the tables is one step the operator can undo.
        CheckpointTables("Upload");
        UpdateCaption();
        return ok;
    });
}

void TMainForm::UploadRPItemClick() {
    RunSession([this] {
        QString report;
        const TSessionResult result = UploadReport(State, *Link, *ProgressForm, report);
        PresentFailure(result);
        if (!result.Ok()) return false;
        ReportView->setPlainText(report);
        return true;
    });
}
