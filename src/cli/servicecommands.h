#pragma once
// veltrano-cli's service commands: the memory dump, the program download
// behind the access code, and the change of the service password and the
// access code; and the service password that the service information
// download asks for, as the window does.

#include <QCommandLineOption>
#include <QStringList>
#include <functional>

#include "session/sessionresult.h"

class QCommandLineParser;
class TLinkEngine;
class TTerminalOperator;
struct TProgramState;

struct TServiceOptions {
    QCommandLineOption Base{"base", "", "HEX"};
    QCommandLineOption Count{"count", "", "N"};
    QCommandLineOption Area{"area", "", "AREA"};
    QCommandLineOption AccessCodeFile{"access-code-file", "", "FILE"};
    QCommandLineOption PasswordFile{"password-file", "", "FILE"};
    QCommandLineOption NewFile{"new-file", "", "FILE"};
    QCommandLineOption Yes{"yes"};

    void AddTo(QCommandLineParser &p) const;
    // Why one of these options does not go with `command`; empty when all do.
    QString Misuse(const QCommandLineParser &p, const QString &command) const;
};

bool IsServiceCommand(const QString &command);
// The words a service command takes, itself included.
int ServiceArgumentCount(const QString &command);

// What a service command works with; main() has set it up.
struct TServiceRun {
    const QCommandLineParser &Parser;
    const TServiceOptions &Options;
    bool Quiet;
    TProgramState &State;
    TLinkEngine &Link;
    TTerminalOperator &Operator;
    std::function<bool()> Cancelled;  // Ctrl+C came
    // Says how a session that did not run to its end ended; its exit status.
    std::function<int(const TSessionResult &)> Failed;
};

// Runs dump, program or passwd; returns the exit status.
int RunServiceCommand(const QString &command, const QStringList &args, TServiceRun &run);

// The service password, from `passwordFile` or typed at the terminal: 0 when
// it is right, otherwise the exit status with the reason on stderr.
int RequireServicePassword(const TProgramState &state, const QString &passwordFile);
