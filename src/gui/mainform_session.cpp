// The main window's session commands: Test, Download, Upload, PLU report, and
// the one-at-a-time rule every command that talks to the register follows.
#include <QCloseEvent>
#include <QPlainTextEdit>

#include "items/itemgrid.h"
#include "link/detectportdlg.h"
#include "session/reportupload.h"
#include "mainform.h"
#include "progressform.h"
#include "session/registry.h"
#include "session/sessions.h"
#include "session/transferdlgs.h"

void TMainForm::CreateSessionForms() {
    Sessions = std::make_unique<TSessions>(State, *MarvoIBusComm, *ProgressForm);
    RegisterItemTransfers(*Sessions);
    Sessions->ApplyModel = [this] { ApplyModel(); };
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
    if (CloseAfterSession) {
        CloseAfterSession = false;
        close();
    }
    return ok;
}

void TMainForm::closeEvent(QCloseEvent *event) {
    if (!InSession) return QMainWindow::closeEvent(event);
    // The session is on the stack below this event: it must return before the
    // window goes. Cancel it (or take the error line it waits on) and close
    // when it has ended.
    event->ignore();
    CloseAfterSession = true;
    if (ProgressForm->isVisible()) ProgressForm->CloseAsOperator();
    if (DetectPortDlg && DetectPortDlg->isVisible()) DetectPortDlg->reject();
}

void TMainForm::TestItemClick() {
    RunSession([this] { return Sessions->TestSession(); });
}

void TMainForm::DownloadItemClick() {
    RunSession([this] {
        // The cells being edited must pass their checks before anything is sent.
        for (TItemGrid *grid : {PLUGrid, DeptmentGrid}) {
            if (!grid->CheckCurrentCell()) {
                grid->setFocus();
                return false;
            }
        }
        State.DownloadItems.clear();
        if (!DownloadDlg->ShowDownloadDialog()) return false;
        return Sessions->DownloadSession();
    });
}

void TMainForm::UploadItemClick() {
    RunSession([this] {
        return Sessions->UploadSession([this] { return UploadDlg->ShowUploadDialog(); });
    });
}

void TMainForm::UploadRPItemClick() {
    RunSession([this] {
        QString report;
        if (!UploadReport(State, *MarvoIBusComm, *ProgressForm, report)) return false;
        RptEd->setPlainText(report);
        return true;
    });
}
