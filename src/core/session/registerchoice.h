#pragma once
// Which register the sessions over a program state talk to: the port of
// [Comm] (its COM number, or a device the front end names), or a register of
// the list by its name. The command line's --register and the window's
// choice both go through here.

#include <QString>

struct TProgramState;
struct TRegisterEntry;

// Makes `entry` the register the sessions over `state` talk to: its address
// becomes the port (a COM number or a device), its session speed the one the
// handshake asks for, and its name the folder of its known image
// (registers/@NAME/, which takes over what was kept under its address the
// first time the register is named).
void UseRegister(TProgramState &state, const TRegisterEntry &entry);

// Back to the port of [Comm]: [Comm] Port and SessionSpeed as the settings
// have them, and `device` when the front end names one (empty: COM Port).
void UseCommPort(TProgramState &state, const QString &device);

// A file of one register's own when several registers share a command: FILE
// with "-NAME" before its extension (FILE.PLU -> FILE-NAME.PLU, trace.txt ->
// trace-NAME.txt, FILE -> FILE-NAME).
QString WithRegisterName(const QString &path, const QString &name);
