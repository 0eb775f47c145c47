// The main window's session commands: Test, Download, Upload, PLU report.
#include "mainform.h"

void TMainForm::TestItemClick() {}
void TMainForm::DownloadItemClick() {}
void TMainForm::UploadItemClick() {}
void TMainForm::UploadRPItemClick() {}
