#pragma once
// Load SD Data: the tables a register wrote to its SD card, read from a
// folder of ".hex" files into the program. No register is involved.
//
// Every ".hex" file of the folder (any letter case, in the order of their
// names; hidden files are not read) is recognised by words in its name
// in upper case, and read once for each word it holds, in this order:
//   "DEP"        the department table
//   "PLU"        the PLU table
//   "RECYCLE"    the recycling table
//   "FASTKEY"    the journal models' fast sale buttons
//   "SYSTEMSET"  the register's parameters, stored into SYSTEM.CFG
// So PLUDEP.hex is read as departments and then as PLUs.

#include <QString>
#include <QStringList>

class IOperator;
struct TProgramState;

// [Other] DirStr of SYSTEM.CFG: the folder of the last import; empty at first.
QString SDFolderSetting(const TProgramState &state);

// The readers a file name calls for, in the order they run: "DEP", "PLU",
// "RECYCLE", "FASTKEY", "SYSTEMSET" (the words its upper-cased name holds).
QStringList SDFileKinds(const QString &fileName);

// The import of `folder`: both item tables reset to their defaults, then
// every file read as its name says. A file that cannot be read ends the
// import with an error box naming it and why; what the files before it set
// stays. A parameter file longer than an image is not read: an error box says
// so, the settings stay as they were, and the import goes on. On success the
// folder is kept in [Other] DirStr. Returns whether every file was read.
bool LoadSDData(TProgramState &state, const QString &folder, IOperator &op);
