// The main window's CSV commands: a table to or from a spreadsheet.
#include <QMenu>

#include "items/csvfile.h"
#include "items/itemdialogs.h"
#include "mainform.h"

namespace {

// At most this many refused rows are listed in the message box; the count
// above them says how many there are.
constexpr int ListedRefusals = 20;

}  // namespace

// Adds Import CSV and Export CSV submenus to the File menu, one item per table; each item's lambda
// passes its table kind to the shared import or export handler.
void TMainForm::CreateCsvMenus() {
    ImportCsvMenu = FileMenu->addMenu("Import CSV");
    ImportCsvMenu->setObjectName("ImportCsvMenu");
    ImportCsvPLU = ImportCsvMenu->addAction("PLU table...");
    ImportCsvPLU->setObjectName("ImportCsvPLU");
    ImportCsvDept = ImportCsvMenu->addAction("Department table...");
    ImportCsvDept->setObjectName("ImportCsvDept");
    ExportCsvMenu = FileMenu->addMenu("Export CSV");
    ExportCsvMenu->setObjectName("ExportCsvMenu");
    ExportCsvPLU = ExportCsvMenu->addAction("PLU table...");
    ExportCsvPLU->setObjectName("ExportCsvPLU");
    ExportCsvDept = ExportCsvMenu->addAction("Department table...");
    ExportCsvDept->setObjectName("ExportCsvDept");
    connect(ImportCsvPLU, &QAction::triggered, this, [this] { ImportCsvFile(TTableKind::PLU); });
    connect(ImportCsvDept, &QAction::triggered, this, [this] { ImportCsvFile(TTableKind::Dept); });
    connect(ExportCsvPLU, &QAction::triggered, this, [this] { ExportCsvFile(TTableKind::PLU); });
    connect(ExportCsvDept, &QAction::triggered, this, [this] { ExportCsvFile(TTableKind::Dept); });
}

// Asks for a file through ItemDialogs; an empty path (cancelled) returns before anything is read.
void TMainForm::ImportCsvFile(TTableKind kind) {
    const QString path = ItemDialogs->OpenCsvFile(this);
    if (path.isEmpty()) return;
    const TMessageTexts &msg = State.Texts.MessageTexts;
    const TCsvImport r = ::ImportCsvFile(State.Tables, kind, path);
    // An Error is shown on its own, and the tables are neither marked modified nor checkpointed.
    if (!r.Error.isEmpty()) {
        ItemMessages->Error(r.Error);
        return;
    }
    // Refused rows give one message: the count and path, then at most ListedRefusals row lines.
    // For example, 25 refusals list 20 lines and then "...". The tables are not marked modified.
    if (!r.Ok) {
        QStringList lines{msg.sCsvRefused.arg(r.Refused.size()).arg(path)};
        for (int i = 0; i < r.Refused.size() && i < ListedRefusals; ++i)
            lines << msg.sCsvLine.arg(r.Refused[i].Line).arg(r.Refused[i].Reason);
        if (r.Refused.size() > ListedRefusals) lines << QStringLiteral("...");
        ItemMessages->Error(lines.join('\n'));
        return;
    }
    // Only a clean import marks the tables modified, takes an "Import" history checkpoint and
    // refreshes the caption's "*". It then reports the row count and any ignored columns.
    State.Tables.Modified = true;
    CheckpointTables("Import");
    UpdateCaption();
    QString text = msg.sCsvImported.arg(r.Rows).arg(path);
    if (!r.IgnoredColumns.isEmpty())
        text += '\n' + msg.sCsvIgnored.arg(r.IgnoredColumns.join(", "));
    ItemMessages->Information(text);
}

// Exports the PLU or department table by kind; only a failure is shown, and a success stays
// silent.
void TMainForm::ExportCsvFile(TTableKind kind) {
    QString path = ItemDialogs->SaveCsvFile(this);
    if (path.isEmpty()) return;
    const TFileResult r =
        ExportCsv(kind == TTableKind::PLU ? State.Tables.PLU : State.Tables.Dept, path);
    if (!r.Ok) ItemMessages->Error(r.Error);
}
