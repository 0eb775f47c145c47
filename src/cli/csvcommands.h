#pragma once
// veltrano-cli export / import: a table of an item file set as CSV.

#include <QString>

class IOperator;
class TProgramState;
struct TCliRun;

// export FILE.PLU OUT.csv and import IN.csv FILE.PLU, with --table; each
// returns the exit status.
int HandleExport(TCliRun &run);
int HandleImport(TCliRun &run);

// `table` is "plu" or "department". Returns the exit status: 0 done, 2 wrong
// usage, a file that cannot be read or written, or rows refused by the checks
// (listed on stderr; nothing is written then); import --update also 3: lines
// that matched no row (the rest applied).
int ExportCsvCommand(TProgramState &state, IOperator &op, const QString &itemFile,
                     const QString &csvFile, const QString &table);
// What import takes besides its files.
struct TCsvImportArgs {
    QString Table = "plu";  // "plu" or "department"
    bool Update = false;    // change only what the file names (exit 3: lines matched nothing)
    bool Add = false;
    bool DryRun = false;
    QString Key;  // "barcode", "no" or "name"; empty: barcode, no for departments
    QString Map;  // "Header=column,..."
};
int ImportCsvCommand(TProgramState &state, IOperator &op, const QString &csvFile,
                     const QString &itemFile, const TCsvImportArgs &args);
