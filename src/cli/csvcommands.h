#pragma once
// veltrano-cli export / import: a table of an item file set as CSV.

#include <QString>

class IOperator;
class TProgramState;

// `table` is "plu" or "department". Returns the exit status: 0 done, 2 wrong
// usage, a file that cannot be read or written, or rows refused by the checks
// (listed on stderr; nothing is written then).
int ExportCsvCommand(TProgramState &state, IOperator &op, const QString &itemFile,
                     const QString &csvFile, const QString &table);
int ImportCsvCommand(TProgramState &state, IOperator &op, const QString &csvFile,
                     const QString &itemFile, const QString &table);
