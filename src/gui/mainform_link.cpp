// The main window's port commands.
#include "mainform.h"

void TMainForm::CommsetItemClick() {}
void TMainForm::DetectportItemClick() {}
