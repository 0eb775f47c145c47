#pragma once
// veltrano-cli's transfers: test, download, upload, report, and the backups
// (restore and the list of them). Each handler returns the exit status.

struct TCliRun;

int HandleTest(TCliRun &run);
int HandleDownload(TCliRun &run);
int HandleUpload(TCliRun &run);
int HandleReport(TCliRun &run);
int HandleRestore(TCliRun &run);
int HandleBackups(TCliRun &run);
int HandleDiff(TCliRun &run);
