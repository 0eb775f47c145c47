// The main window's session commands: Test, Download, Upload, PLU report.
#include <QPlainTextEdit>

#include "items/itemgrid.h"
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

void TMainForm::TestItemClick() {
    Sessions->TestSession();
}

void TMainForm::DownloadItemClick() {
    // The cells being edited must pass their checks before anything is sent.
    for (TItemGrid *grid : {PLUGrid, DeptmentGrid}) {
        if (!grid->CheckCurrentCell()) {
            grid->setFocus();
            return;
        }
    }
    State.DownloadItems.clear();
    if (DownloadDlg->ShowDownloadDialog()) Sessions->DownloadSession();
}

void TMainForm::UploadItemClick() {
    Sessions->UploadSession([this] { return UploadDlg->ShowUploadDialog(); });
}

void TMainForm::UploadRPItemClick() {
    QString report;
    if (UploadReport(State, *MarvoIBusComm, *ProgressForm, report)) RptEd->setPlainText(report);
}
