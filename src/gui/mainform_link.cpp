// The main window's port commands.
#include "link/commdlg.h"
#include "link/detectportdlg.h"
#include "mainform.h"
#include "progressform.h"

void TMainForm::CommsetItemClick() {
    if (!CommDlg) CommDlg = new TCommDlg(State, this);
    CommDlg->Execute();
}

void TMainForm::DetectportItemClick() {
    // The search connects to the ports one by one: it runs as a session.
    RunSession([this] {
        // The port list is taken when the dialog is made.
        if (!DetectPortDlg) DetectPortDlg = new TDetectPortDlg(State, ProgressForm, this);
        DetectPortDlg->ShowDetect();
        return true;
    });
}
