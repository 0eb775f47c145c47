// The main window's port command (the port search runs as a session: the
// session controller's).
#include "link/commdlg.h"
#include "mainform.h"

void TMainForm::CommsetItemClick() {
    CommDialog()->Execute();
}
