/*
 * Carries out the item document's commands on the shared program state: New, Open, Save and Save
 * as of the item file set, CSV import and export, the price list update, the report file, printing
 * and undo. Questions, file choices and messages go through ItemMessages and ItemDialogs, which
 * SetSeams can swap. A command that changes the tables sets State.Tables.Modified and emits
 * CaptionChanged, so the window reads Caption() again. The PLU and department histories share one
 * QUndoStack: changing commands end with CheckpointTables, and loading a new set clears it with
 * ResetHistory.
 */
#include "documentcontroller.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QUndoStack>
#include <QWidget>

#include "items/csvfile.h"
#include "items/csvupdate.h"
#include "items/itemdialogs.h"
#include "items/itemfiles.h"
#include "items/pricelistdlg.h"
#include "items/tablehistory.h"
#include "session/programstate.h"
#include "text/helpers.h"
#include "text/operator.h"

namespace {

// The wait cursor for the length of a command.
struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    // Restoring in the destructor brings the cursor back on every early return; WriteItemFiles,
    // ReadItemFiles and Print scope it in braces so the caption, history and messages come after
    // it.
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

// At most this many refused rows are listed in the message box; the count
// above them says how many there are.
constexpr int ListedRefusals = 20;

// With no file the caption is the title alone; title "ECR" and file "/d/a.PLU" give
// "ECR~[/d/a.PLU]".
QString ItemCaption(const QString &title, const QString &file) {
    return file.isEmpty() ? title : title + "~[" + file + "]";
}

}  // namespace

TDocumentController::TDocumentController(TProgramState &state, QWidget *window, IOperator &messages,
                                         TDocumentViews views)
    : QObject(window), State(state), Window(window), Views(std::move(views)) {
    UndoStack = new QUndoStack(this);
    // Beyond 100 steps the oldest are dropped from the stack.
    UndoStack->setUndoLimit(100);
    PLUHistory = new TTableHistory(State.Tables.PLU, UndoStack, this);
    DeptHistory = new TTableHistory(State.Tables.Dept, UndoStack, this);
    // Either history emitting Applied marks the tables modified, so an undo or redo counts as an
    // unsaved change.
    for (TTableHistory *h : {PLUHistory, DeptHistory})
        connect(h, &TTableHistory::Applied, this, [this] {
            State.Tables.Modified = true;
            UpdateCaption();
        });
    SetSeams(&messages, new TItemDialogs(this));
}

void TDocumentController::SetSeams(IOperator *messages, TItemDialogs *dialogs) {
    ItemMessages = messages;
    ItemDialogs = dialogs;
    // A dialogs object that already has its texts keeps them.
    if (dialogs && !dialogs->Texts) dialogs->Texts = &State.Texts.MessageTexts;
}

QString TDocumentController::Caption() const {
    const QString caption = ItemCaption(State.Model.CurrentModel.Title, ItemFileName);
    return State.Tables.Modified ? caption + " *" : caption;
}

void TDocumentController::UpdateCaption() {
    emit CaptionChanged();
}

bool TDocumentController::CheckActiveEdit() const {
    // A hook that was not given counts as passed.
    return !Views.CheckActiveEdit || Views.CheckActiveEdit();
}

bool TDocumentController::CheckAllEdits() const {
    return !Views.CheckAllEdits || Views.CheckAllEdits();
}

void TDocumentController::CloseEditors() const {
    if (Views.CloseEditors) Views.CloseEditors();
}

// Files

bool TDocumentController::AskToSave() {
    if (!State.Tables.Modified) return true;
    // Yes goes on only when SaveDocument really wrote; a cancelled Save as dialog returns false
    // and stops the command.
    switch (ItemDialogs->AskToSave(Window, State.Texts.MessageTexts.sFileNotSaved)) {
        case TAnswer::Cancel:
            return false;
        case TAnswer::No:
            return true;
        case TAnswer::Yes:
            // Only when the tables are really written may the command go on
            // and replace them.
            return SaveDocument();
    }
    // Reached only for an answer outside the three cases.
    return false;
}

void TDocumentController::NewDocument() {
    TWaitCursor wait;
    // The grid edits end before the tables are emptied, and the history of the old tables goes
    // with them.
    CloseEditors();
    State.Tables.NewDocument();
    ResetHistory();
    ItemFileName.clear();
    UpdateCaption();
}

bool TDocumentController::WriteItemFiles(const QString &path) {
    bool saved;
    {
        TWaitCursor wait;
        // The free function of the same name; the member only adds the cursor and the caption.
        saved = ::WriteItemFiles(State.Tables, path, *ItemMessages);
    }
    UpdateCaption();
    return saved;
}

bool TDocumentController::ReadItemFiles(const QString &path) {
    bool complete;
    {
        TWaitCursor wait;
        // Set before reading so the caption names the file; cleared again below when the read was
        // partial.
        ItemFileName = QFileInfo(path).absoluteFilePath();
        complete = ::ReadItemFiles(State.Tables, path, *ItemMessages);
    }
    ResetHistory();
    // A set that was read only in part must not be saved over the file it
    // came from: Save asks for a name.
    if (!complete) ItemFileName.clear();
    UpdateCaption();
    return complete;
}

void TDocumentController::TablesReplaced() {
    ResetHistory();
    ItemFileName.clear();
    // Modified so AskToSave asks before these tables are lost.
    State.Tables.Modified = true;
    UpdateCaption();
}

bool TDocumentController::SaveDocument() {
    // A cell edit that fails its check stops Save and Save as before any dialog.
    if (!CheckActiveEdit()) return false;
    if (ItemFileName.isEmpty()) return SaveDocumentAs();
    return WriteItemFiles(ItemFileName);
}

bool TDocumentController::SaveDocumentAs() {
    if (!CheckActiveEdit()) return false;
    QString path = ItemDialogs->SaveItemFile(Window);
    if (path.isEmpty()) return false;
    // "stock" gets the ".PLU" default extension and an absolute path, so Caption and later Saves
    // use the full name.
    path = QFileInfo(WithDefaultExtension(path, ".PLU")).absoluteFilePath();
    if (!WriteItemFiles(path)) return false;
    // The name changes only after a successful write; a failed Save as leaves Save pointing at the
    // old file.
    ItemFileName = path;
    UpdateCaption();
    return true;
}

void TDocumentController::NewItemClick() {
    if (AskToSave()) NewDocument();
}

void TDocumentController::OpenItemClick() {
    if (!AskToSave()) return;
    const QString path = ItemDialogs->OpenItemFile(Window);
    if (path.isEmpty()) return;
    // Emptied first, so no row from the old set remains beside what the file holds.
    NewDocument();
    ReadItemFiles(path);
}

void TDocumentController::SaveItemClick() {
    SaveDocument();
}

void TDocumentController::SaveasItemClick() {
    SaveDocumentAs();
}

void TDocumentController::FillTestData() {
    State.Tables.FillTestData();
}

void TDocumentController::ImportCsvFile(TTableKind kind) {
    const QString path = ItemDialogs->OpenCsvFile(Window);
    if (path.isEmpty()) return;
    const TMessageTexts &msg = State.Texts.MessageTexts;
    const TCsvImport r = ::ImportCsvFile(State.Tables, kind, path);
    // A non-empty Error ends the command with that message alone.
    if (!r.Error.isEmpty()) {
        ItemMessages->Error(r.Error);
        return;
    }
    if (!r.Ok) {
        // With 25 refused rows this gives the count line, 20 listed lines and "...".
        QStringList lines{r.RefusedCount == 1 ? Fill(msg.sCsvRefusedOne, path)
                                              : Fill(msg.sCsvRefused, r.RefusedCount, path)};
        for (int i = 0; i < r.Refused.size() && i < ListedRefusals; ++i)
            lines << Fill(msg.sCsvLine, r.Refused[i].Line, r.Refused[i].Reason);
        // Counted from RefusedCount, not Refused.size(), so the "..." also shows when fewer
        // reasons were kept.
        if (r.RefusedCount > ListedRefusals) lines << QStringLiteral("...");
        ItemMessages->Error(lines.join('\n'));
        return;
    }
    State.Tables.Modified = true;
    // A successful import becomes one undo step.
    CheckpointTables("Import");
    UpdateCaption();
    QString text = Fill(msg.sCsvImported, r.Rows, path);
    for (const QString &note : r.Notes) text += '\n' + note;
    if (!r.IgnoredColumns.isEmpty())
        text += '\n' + msg.sCsvIgnored.arg(r.IgnoredColumns.join(", "));
    ItemMessages->Information(text);
}

void TDocumentController::ImportPriceList() {
    // An edit still open is a step of its own, checked first.
    if (!CheckAllEdits()) return;
    CloseEditors();
    // Checkpointed before the dialog so an open edit stays a step of its own and is not folded
    // into the price list step.
    CheckpointTables("Edit");
    const QString path = ItemDialogs->OpenCsvFile(Window);
    if (path.isEmpty()) return;
    TPriceListDlg dialog(State.Tables, Window);
    if (Translate) Translate(&dialog);
    dialog.Browse = [this] { return ItemDialogs->OpenCsvFile(Window); };
    dialog.SetFile(path);
    // Run through the seam so a test can answer the dialog.
    if (ItemDialogs->Exec(dialog) != QDialog::Accepted) return;
    // False means nothing changed: no modified flag and no undo step.
    if (!ApplyCsvUpdate(State.Tables, dialog.Plan())) {
        ItemMessages->Error(State.Texts.MessageTexts.sCsvNoChange);
        return;
    }
    State.Tables.Modified = true;
    CheckpointTables("Import price list");
    UpdateCaption();
}

void TDocumentController::ExportCsvFile(TTableKind kind) {
    QString path = ItemDialogs->SaveCsvFile(Window);
    if (path.isEmpty()) return;
    const TFileResult r =
        ExportCsv(kind == TTableKind::PLU ? State.Tables.PLU : State.Tables.Dept, path);
    // Export changes no state; a failure only shows its message.
    if (!r.Ok) ItemMessages->Error(r.Error);
}

void TDocumentController::SaveReportAs(const QStringList &lines) {
    QString path = ItemDialogs->SaveReportFile(Window);
    if (path.isEmpty()) return;
    path = WithDefaultExtension(path, ".txt");
    const TFileResult r = WriteTextLines(lines, path, State.Texts.MessageTexts);
    if (!r.Ok) ItemMessages->Error(r.Error);
}

void TDocumentController::Print(const QFont &font) {
    QString error;
    bool printed;
    {
        TWaitCursor wait;
        // On failure Print fills error, shown once the cursor is back.
        printed = ItemDialogs->Print(Window, State.Tables.PrintLines(), font, error);
    }
    if (!printed) ItemMessages->Error(error);
}

// Undo history

TTableHistory *TDocumentController::History(TTableKind kind) const {
    // Any kind other than PLU gets the department history.
    return kind == TTableKind::PLU ? PLUHistory : DeptHistory;
}

void TDocumentController::ResetHistory() {
    // The stack is cleared before each history resets.
    UndoStack->clear();
    PLUHistory->Reset();
    DeptHistory->Reset();
}

void TDocumentController::CheckpointTables(const QString &text) {
    // Both tables are checkpointed under the same text, even when only one changed.
    PLUHistory->Checkpoint(text);
    DeptHistory->Checkpoint(text);
}

void TDocumentController::AbsorbChanges() {
    PLUHistory->Absorb();
    DeptHistory->Absorb();
}

void TDocumentController::FitHistoryToTables() {
    // PLUHistoryRows starts at 0, so the first call with a filled PLU table resets; 1000 rows then
    // 2000 after a model resets again and stores 2000.
    if (PLUHistoryRows != State.Tables.PLU.RowCount()) ResetHistory();
    PLUHistoryRows = State.Tables.PLU.RowCount();
}

void TDocumentController::UndoRedo(bool undo) {
    // An edit still open is a step of its own before anything is undone.
    CloseEditors();
    // Checkpointed after the editors close, so Undo first takes back the edit just ended.
    CheckpointTables("Edit");
    if (undo)
        UndoStack->undo();
    else
        UndoStack->redo();
}
