// The main window's port commands.
#include "link/commdlg.h"
#include "link/detectportdlg.h"
#include "mainform.h"
#include "progressform.h"

void TMainForm::CommsetItemClick() {
    CommDialog()->Execute();
}

void TMainForm::DetectportItemClick() {
    // The search connects to the ports one by one: it runs as a session.
    RunSession([this] {
        DetectDialog()->ShowDetect();
        return true;
    });
}
