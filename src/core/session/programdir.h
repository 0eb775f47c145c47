#pragma once
// The program folder: where SYSTEM.CFG, staging/ and backups/ live. A program
// run from its build folder or from a folder it was unpacked into keeps them
// beside itself. An installed program (in a bin folder with share/veltrano
// beside it, as `cmake --install` lays it out) or one whose folder the user
// may not write keeps them in the user's data folder, ~/.local/share/veltrano,
// which the program, veltrano-cli and the simulator share.

#include <QString>
#include <functional>

// The user's data folder for the program.
QString UserDataDir();

// True when `exeDir` is the bin folder of an installation: its parent holds
// share/veltrano.
bool IsInstalledLayout(const QString &exeDir);

// The decision: `exeDir` when it is writable and not an installation,
// `userDataDir` otherwise. `isWritable` says whether the user may create files
// in a folder.
QString ChooseProgramDir(const QString &exeDir, const QString &userDataDir,
                         const std::function<bool(const QString &)> &isWritable);

// The program folder for the executable in `exeDir`, with the system's answer
// to "writable" and UserDataDir(); a user data folder is made when missing.
QString ProgramDirFor(const QString &exeDir);
