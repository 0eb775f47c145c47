#pragma once
// veltrano-cli's service commands: the memory dump, the program download
// behind the access code, and the change of the service password and the
// access code; and the service password that the service information
// download asks for, as the window does.

#include <QString>

struct TCliRun;
struct TProgramState;

// dump, program and passwd; each returns the exit status.
int HandleDump(TCliRun &run);
int HandleProgram(TCliRun &run);
int HandlePasswd(TCliRun &run);

// The service password, from `passwordFile` or typed at the terminal: 0 when
// it is right, otherwise the exit status with the reason on stderr.
int RequireServicePassword(const TProgramState &state, const QString &passwordFile);
