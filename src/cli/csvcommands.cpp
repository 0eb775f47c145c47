#include "csvcommands.h"

#include <QFileInfo>
#include <cstdio>

#include "clicommand.h"
#include "clifiles.h"
#include "items/csvfile.h"
#include "items/itemfiles.h"
#include "session/programstate.h"
#include "terminaloperator.h"
#include "text/helpers.h"

namespace {

void Say(const QString &text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

int Fail(const QString &text) {
    Say("veltrano-cli: " + text);
    return 2;
}

// The tables of the model in SYSTEM.CFG, with the name width the window gives
// them, so that the checks are those of the grid.
void SizeTables(TProgramState &state) {
    state.Texts.PLU.Limits[pcName] = state.Model.NameWidth;
    state.Texts.Dept.Limits[dcName] = state.Model.NameWidth;
    state.Tables.NewDocument();
}

// Reads the item file set when its .PLU file exists; false after a message
// when a file of it cannot be used.
bool ReadSet(TProgramState &state, IOperator &op, const QString &itemFile, bool mustExist) {
    const QString plu = ExistingItemFile(itemFile);
    if (plu.isEmpty()) {
        if (mustExist) Fail(itemFile + ": no such file");
        return !mustExist;
    }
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
    return run.Has(TCliOpt::Table) ? run.Value(TCliOpt::Table) : "plu";
}

}  // namespace

int HandleExport(TCliRun &run) {
    return ExportCsvCommand(run.State, run.Operator, WithDefaultExtension(run.Args[1], ".PLU"),
                            run.Args[2], TableOf(run));
}

int HandleImport(TCliRun &run) {
    return ImportCsvCommand(run.State, run.Operator, run.Args[1],
                            WithDefaultExtension(run.Args[2], ".PLU"), TableOf(run));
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

int ImportCsvCommand(TProgramState &state, IOperator &op, const QString &csvFile,
                     const QString &itemFile, const QString &table) {
    const TMessageTexts &msg = state.Texts.MessageTexts;
    const bool plu = table != "department";
    SizeTables(state);
    if (!ReadSet(state, op, itemFile, false)) return 2;
    const QString target = plu ? itemFile : WithExtension(itemFile, ".DEP");
    if (const QString why = ItemFileSaveProblem(target); !why.isEmpty())
        return Fail("cannot write " + target + ": " + why);

    const TCsvImport r =
        ImportCsvFile(state.Tables, plu ? TTableKind::PLU : TTableKind::Dept, csvFile);
    if (!r.Error.isEmpty()) return Fail(r.Error);
    if (!r.IgnoredColumns.isEmpty()) Say(msg.sCsvIgnored.arg(r.IgnoredColumns.join(", ")));
    if (!r.Ok) {
        for (const TCsvRefusal &x : r.Refused) Say(Fill(msg.sCsvLine, x.Line, x.Reason));
        if (r.RefusedCount > r.Refused.size()) Say(QStringLiteral("..."));
        return Fail(r.RefusedCount == 1 ? Fill(msg.sCsvRefusedOne, csvFile)
                                        : Fill(msg.sCsvRefused, r.RefusedCount, csvFile));
    }
    // Only the imported table's file is written; the others stay as they are.
    if (!WriteItemFiles(state.Tables, itemFile, op, TItemFileSet{plu, !plu, false})) return 1;
    Say(Fill(msg.sCsvImported, r.Rows, csvFile));
    for (const QString &note : r.Notes) Say(note);
    return 0;
}
