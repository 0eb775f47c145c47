/*
 * Exports a PLU or department table of an item file set to CSV and imports one back, for the
 * command-line program. The handlers unpack the parsed arguments and call ExportCsvCommand or
 * ImportCsvCommand. Each command sizes the name limits to the model, reads the set, then works on
 * the chosen table. Plain import passes the whole CSV to ImportCsvFile, while --update plans the
 * changes, prints them on stdout and applies them unless it is a dry run. Only the touched table's
 * file is written back, and messages go to stderr.
 */
#include "csvcommands.h"

#include <QFileInfo>
#include <cstdio>

#include "clicommand.h"
#include "clifiles.h"
#include "items/csvfile.h"
#include "items/csvupdate.h"
#include "items/itemfiles.h"
#include "session/programstate.h"
#include "terminaloperator.h"
#include "text/helpers.h"

namespace {

// The text is converted to the local 8-bit encoding, and it goes to stderr so stdout carries only
// what an update prints.
void Say(const QString &text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// Returns 2 so callers can write `return Fail(...)` and give the usage and file-error exit status
// in one step.
int Fail(const QString &text) {
    Say("veltrano-cli: " + text);
    return 2;
}

// The tables of the model in SYSTEM.CFG, with the name width the window gives
// them, so that the checks are those of the grid.
void SizeTables(TProgramState &state) {
    // Every command calls this before ReadSet, so the set is read into the document that
    // NewDocument resets here.
    state.Texts.PLU.Limits[pcName] = state.Model.NameWidth;
    state.Texts.Dept.Limits[dcName] = state.Model.NameWidth;
    state.Tables.NewDocument();
}

// Reads the item file set when its .PLU file exists; false after a message
// when a file of it cannot be used.
bool ReadSet(TProgramState &state, IOperator &op, const QString &itemFile, bool mustExist) {
    // An empty result means no .PLU exists; for plain import (mustExist false) that is no error,
    // and the import starts from the empty tables.
    const QString plu = ExistingItemFile(itemFile);
    if (plu.isEmpty()) {
        if (mustExist) Fail(itemFile + ": no such file");
        return !mustExist;
    }
    // The .DEP and .RCY files are optional, but each one present is checked before anything is
    // read, so an unreadable file stops the command before the tables change.
    for (const QString &f : {plu, ExistingItemFile(WithExtension(itemFile, ".DEP")),
                             ExistingItemFile(WithExtension(itemFile, ".RCY"))})
        if (const QString why = f.isEmpty() ? QString() : ItemFileReadProblem(f); !why.isEmpty()) {
            Fail("cannot read " + f + ": " + why);
            return false;
        }
    return ReadItemFiles(state.Tables, itemFile, op);
}

// The table of --table: "plu" or "department".
QString TableOf(const TCliRun &run) {
    // Later checks compare only against "department", so any other value also means the PLU table.
    return run.Has(TCliOpt::Table) ? run.Value(TCliOpt::Table) : "plu";
}

}  // namespace

int HandleExport(TCliRun &run) {
    // Export takes the item file first and the CSV second; the item file gets .PLU by default.
    return ExportCsvCommand(run.State, run.Operator, WithDefaultExtension(run.Args[1], ".PLU"),
                            run.Args[2], TableOf(run));
}

int HandleImport(TCliRun &run) {
    // Import has the opposite order: Args[1] is the CSV and Args[2] the item file.
    const QString itemFile = WithDefaultExtension(run.Args[2], ".PLU");
    TCsvImportArgs args;
    args.Table = TableOf(run);
    args.Update = run.Has(TCliOpt::Update);
    args.Add = run.Has(TCliOpt::Add);
    args.DryRun = run.Has(TCliOpt::DryRun);
    // An empty Key is resolved per table in UpdateCsvCommand, and an empty Map parses to no
    // entries.
    args.Key = run.Has(TCliOpt::Key) ? run.Value(TCliOpt::Key) : QString();
    args.Map = run.Has(TCliOpt::Map) ? run.Value(TCliOpt::Map) : QString();
    return ImportCsvCommand(run.State, run.Operator, run.Args[1], itemFile, args);
}

int ExportCsvCommand(TProgramState &state, IOperator &op, const QString &itemFile,
                     const QString &csvFile, const QString &table) {
    SizeTables(state);
    if (!ReadSet(state, op, itemFile, true)) return 2;
    const TItemTable &t = table == "department" ? state.Tables.Dept : state.Tables.PLU;
    // "-" is stdout; a device or a pipe is written directly.
    const TFileResult r = ExportCsv(t, csvFile);
    if (!r.Ok) return Fail("cannot write " + csvFile + ": " + r.Error);
    return 0;
}

namespace {

// --map "Cena det.=price,Symbol=no" for `table`; false after a usage error.
bool ParseMap(const QString &text, const TItemTable &table, QHash<QString, int> &map) {
    // Empty pieces from stray commas are skipped, so "a=b,,c=d" gives two pairs.
    for (const QString &pair : text.split(u',', Qt::SkipEmptyParts)) {
        const qsizetype at = pair.indexOf(u'=');
        // A pair without '=' gets an empty header, as does one whose header is blank, and both are
        // rejected below.
        const QString header = at < 0 ? QString() : CsvNameKey(pair.left(at));
        const QString name = at < 0 ? QString() : pair.mid(at + 1).trimmed();
        if (header.isEmpty()) {
            Usage("--map takes HEADER=COLUMN pairs, not \"" + pair.trimmed() + '"');
            return false;
        }
        // An empty name or "-" stores -1 for the header instead of a column; a repeated header
        // overwrites the earlier entry through QHash::insert.
        const int col = name.isEmpty() || name == "-" ? -1 : CsvColumnOfName(table, name);
        if (col < 0 && !(name.isEmpty() || name == "-")) {
            Usage("--map: \"" + name + "\" names no column of the " +
                  (table.IsPLU() ? "PLU" : "department") + " table");
            return false;
        }
        map.insert(header, col);
    }
    return true;
}

// import --update: the rows the file names, changed in place.
int UpdateCsvCommand(TProgramState &state, IOperator &op, const QString &csvFile,
                     const QString &itemFile, const TCsvImportArgs &args) {
    const TMessageTexts &msg = state.Texts.MessageTexts;
    const bool plu = args.Table != "department";
    SizeTables(state);
    if (!ReadSet(state, op, itemFile, true)) return 2;
    const TItemTable &table = plu ? state.Tables.PLU : state.Tables.Dept;
    TCsvUpdateOptions options;
    // With no --key, PLUs match on barcode and departments on number; any key other than "no" or
    // "name" becomes Barcode, so "--key sku" matches on barcode.
    const QString key = args.Key.isEmpty() ? (plu ? "barcode" : "no") : args.Key;
    options.Key = key == "no" ? TCsvKey::Number : key == "name" ? TCsvKey::Name : TCsvKey::Barcode;
    options.Add = args.Add;
    if (!ParseMap(args.Map, table, options.Map)) return 2;
    // Departments are saved in the .DEP beside the .PLU, so that file is the one checked; a dry
    // run writes nothing and skips the check.
    const QString target = plu ? itemFile : WithExtension(itemFile, ".DEP");
    if (!args.DryRun)
        if (const QString why = ItemFileSaveProblem(target); !why.isEmpty())
            return Fail("cannot write " + target + ": " + why);

    QString text, error;
    if (!ReadCsvFile(csvFile, msg, text, error)) return Fail(error);
    const TCsvUpdate plan =
        PlanCsvUpdate(state.Tables, plu ? TTableKind::PLU : TTableKind::Dept, text, options);
    // Drops the CSV text once the plan holds what it needs.
    text = QString();
    if (!plan.Error.isEmpty()) return Fail(plan.Error);
    if (!plan.IgnoredColumns.isEmpty()) Say(msg.sCsvIgnored.arg(plan.IgnoredColumns.join(", ")));
    // One refused row stops the whole update; Refused may list fewer rows than RefusedCount, and
    // "..." marks the rest.
    if (!plan.CanApply()) {
        for (const TCsvRefusal &x : plan.Refused) Say(Fill(msg.sCsvLine, x.Line, x.Reason));
        if (plan.RefusedCount > plan.Refused.size()) Say(QStringLiteral("..."));
        return Fail(plan.RefusedCount == 1
                        ? Fill(msg.sCsvUpdateRefusedOne, csvFile)
                        : Fill(msg.sCsvUpdateRefused, plan.RefusedCount, csvFile));
    }
    // The changes are what the command gives: on stdout.
    QByteArray out;
    // The change lines are gathered and written in one block, then flushed before the stderr notes
    // that follow.
    for (const TCsvChange &c : plan.Changes)
        out += (CsvChangeText(msg, state.Tables, plan, c) + '\n').toLocal8Bit();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
    for (const TCsvRefusal &x : plan.Unmatched) Say(Fill(msg.sCsvLine, x.Line, x.Reason));
    if (plan.UnmatchedCount > plan.Unmatched.size()) Say(QStringLiteral("..."));
    // When there is nothing to change the files are left untouched, even without --dry-run.
    if (!args.DryRun && !plan.Changes.isEmpty()) {
        if (!ApplyCsvUpdate(state.Tables, plan)) return Fail(msg.sCsvNoChange);
        // Only the updated table's file is written; the others stay as they are.
        if (!WriteItemFiles(state.Tables, itemFile, op, TItemFileSet{plu, !plu, false})) return 1;
    }
    Say(CsvUpdateSummary(msg, plan));
    if (args.DryRun) Say(msg.sCsvDryRun);
    // Exit 3 means some lines matched no row while the others were applied, or would have been in
    // a dry run.
    return plan.UnmatchedCount > 0 ? 3 : 0;
}

}  // namespace

int ImportCsvCommand(TProgramState &state, IOperator &op, const QString &csvFile,
                     const QString &itemFile, const TCsvImportArgs &args) {
    const QString &table = args.Table;
    // Checked before anything is read, so a misused option fails without touching a file.
    if (!args.Update && (args.Add || args.DryRun || !args.Key.isEmpty()))
        return Usage("--key, --add and --dry-run go with import --update");
    if (args.Update) return UpdateCsvCommand(state, op, csvFile, itemFile, args);
    const TMessageTexts &msg = state.Texts.MessageTexts;
    const bool plu = table != "department";
    SizeTables(state);
    // The set need not exist yet, so an import can start a new item file set.
    if (!ReadSet(state, op, itemFile, false)) return 2;
    QHash<QString, int> map;
    if (!ParseMap(args.Map, plu ? state.Tables.PLU : state.Tables.Dept, map)) return 2;
    const QString target = plu ? itemFile : WithExtension(itemFile, ".DEP");
    if (const QString why = ItemFileSaveProblem(target); !why.isEmpty())
        return Fail("cannot write " + target + ": " + why);

    const TCsvImport r =
        ImportCsvFile(state.Tables, plu ? TTableKind::PLU : TTableKind::Dept, csvFile, map);
    if (!r.Error.isEmpty()) return Fail(r.Error);
    if (!r.IgnoredColumns.isEmpty()) Say(msg.sCsvIgnored.arg(r.IgnoredColumns.join(", ")));
    // A refused row means nothing is written, and the rows are listed as for an update.
    if (!r.Ok) {
        for (const TCsvRefusal &x : r.Refused) Say(Fill(msg.sCsvLine, x.Line, x.Reason));
        if (r.RefusedCount > r.Refused.size()) Say(QStringLiteral("..."));
        return Fail(r.RefusedCount == 1 ? Fill(msg.sCsvRefusedOne, csvFile)
                                        : Fill(msg.sCsvRefused, r.RefusedCount, csvFile));
    }
    // Only the imported table's file is written; the others stay as they are.
    if (!WriteItemFiles(state.Tables, itemFile, op, TItemFileSet{plu, !plu, false})) return 1;
    // Counts the imported rows; any notes from the import follow.
    Say(Fill(msg.sCsvImported, r.Rows, csvFile));
    for (const QString &note : r.Notes) Say(note);
    return 0;
}
