#pragma once
// Secrets and confirmations at the terminal: a secret is typed with the echo
// off, or read from a file for scripts; a question is answered with y or n.
// Everything meant for the person at the terminal goes to stderr.

#include <QString>

// True when stdin is a terminal that can be asked.
bool TerminalCanAsk();

// Reads one line from the terminal with the echo off (the prompt on stderr).
// False with the reason in `error` when there is no terminal or nothing came.
bool ReadSecretFromTerminal(const QString &prompt, QString &answer, QString &error);

// The first line of `path`, without its line end (UTF-8). False with the
// reason in `error`.
bool ReadSecretFile(const QString &path, QString &answer, QString &error);

// Asks `question` on the terminal; true only for an answer starting with y.
bool AskYesOnTerminal(const QString &question);
