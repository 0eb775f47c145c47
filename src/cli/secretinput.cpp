/*
 * Reads secrets and yes/no answers for the command line, with every prompt going to stderr and
 * flushed before the read. ReadSecretFromTerminal turns off the terminal's echo around one line
 * read, keeping the echo of the Enter. It also puts in a Ctrl+C handler that restores the saved
 * terminal settings and the earlier SIGINT action; the normal path restores both too. Terminal
 * input is decoded with the local 8-bit encoding, while a secret file is read as UTF-8.
 */
#include "secretinput.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

namespace {

// The terminal's settings while the echo is off, put back by a Ctrl+C too, so
// that the shell never inherits a terminal that does not echo.
struct termios SavedTerminal;
struct sigaction SavedInterrupt;

// Runs on SIGINT while the echo is off. It puts the terminal back and reinstates the earlier
// SIGINT action, then raises the signal again so that action, by default ending the program, still
// happens.
extern "C" void RestoreAndInterrupt(int signal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &SavedTerminal);
    sigaction(SIGINT, &SavedInterrupt, nullptr);
    raise(signal);
}

bool ReadLine(QString &line) {
    char buf[1024];
    // fgets takes at most 1023 bytes; the rest of a longer line stays in stdin for the next read.
    if (!std::fgets(buf, sizeof buf, stdin)) return false;
    QByteArray bytes(buf);
    while (bytes.endsWith('\n') || bytes.endsWith('\r')) bytes.chop(1);
    line = QString::fromLocal8Bit(bytes);
    return true;
}

void Prompt(const QString &text) {
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

}  // namespace

bool TerminalCanAsk() {
    return isatty(STDIN_FILENO) != 0;
}

bool ReadSecretFromTerminal(const QString &prompt, QString &answer, QString &error) {
    if (!TerminalCanAsk()) {
        error = QStringLiteral("there is no terminal to ask on");
        return false;
    }
    // The settings go into the file-scope SavedTerminal, which the signal handler reads, so they
    // are fetched before the handler is installed.
    if (tcgetattr(STDIN_FILENO, &SavedTerminal) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct termios quiet = SavedTerminal;
    // ECHONL still echoes the Enter, so the next message on stderr starts on a fresh line.
    quiet.c_lflag &= ~tcflag_t(ECHO);
    quiet.c_lflag |= ECHONL;
    struct sigaction restore {};
    restore.sa_handler = RestoreAndInterrupt;
    sigemptyset(&restore.sa_mask);
    // The handler is in place before the echo goes off, so a Ctrl+C at any later point restores
    // the terminal.
    sigaction(SIGINT, &restore, &SavedInterrupt);
    Prompt(prompt);
    // TCSAFLUSH drops input typed before the prompt, so type-ahead is not taken as the secret.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    const bool got = ReadLine(answer);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &SavedTerminal);
    sigaction(SIGINT, &SavedInterrupt, nullptr);
    if (!got) error = QStringLiteral("nothing was typed");
    return got;
}

bool ReadSecretFile(const QString &path, QString &answer, QString &error) {
    if (!QFileInfo(path).isFile()) {
        error = QStringLiteral("not a regular file");
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
        return false;
    }
    // readLine(4096) returns at most 4095 bytes of the first line; an empty file gives an empty
    // answer and still returns true.
    QByteArray line = f.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    answer = QString::fromUtf8(line);
    return true;
}

bool AskYesOnTerminal(const QString &question) {
    if (!TerminalCanAsk()) return false;
    Prompt(question + " [y/N] ");
    QString line;
    if (!ReadLine(line)) return false;
    // Leading spaces are ignored, so " Yes" and "yeah" both count; an empty line or end of input
    // is No.
    return line.trimmed().startsWith('y', Qt::CaseInsensitive);
}
