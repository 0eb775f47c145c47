// The main window's item table commands: files, recycling, printing, the
// report box, and the grids.
#include "mainform.h"

void TMainForm::InitGrids() {}
void TMainForm::ApplyModelToGrids() {}

void TMainForm::NewItemClick() {}
void TMainForm::OpenItemClick() {}
void TMainForm::SaveItemClick() {}
void TMainForm::SaveasItemClick() {}
void TMainForm::ReportSaveAs1Click() {}
void TMainForm::RecyItemClick() {}
void TMainForm::PrintItemClick() {}
