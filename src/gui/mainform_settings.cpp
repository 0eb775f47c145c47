// The main window's register settings commands.
#include "mainform.h"

void TMainForm::ParameterItemClick() {}
void TMainForm::mniServiceInfoClick() {}
void TMainForm::ToolbarButton975Click() {}
void TMainForm::axRate1Click() {}
void TMainForm::Message1Click() {}
void TMainForm::mniariff1Click() {}
void TMainForm::mniCARS1Click() {}
void TMainForm::SetDiscount1Click() {}
void TMainForm::mniDriverMessage1Click() {}
