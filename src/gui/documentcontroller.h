#pragma once
// The item document of the main window: the PLU, department and recycling
// tables as one set of files. New, Open, Save and Save as, the unsaved-changes
// question, CSV import and export, the report and print files, and the undo
// history of the PLU and department tables. It shows no window of its own: it
// asks the operator through the item seams (the message boxes and the file
// dialogs, which a test replaces) and reaches the grids that edit the tables
// only through the views' hooks.

#include <QObject>
#include <QString>
#include <functional>

#include "items/itemtable.h"

class IOperator;
class QFont;
class QUndoStack;
class QWidget;
class TItemDialogs;
class TTableHistory;
struct TProgramState;

// What the document asks of the grids that edit its tables.
struct TDocumentViews {
    // Checks the cell being edited in the grid with the focus; false when it
    // failed its check (its message has been shown).
    std::function<bool()> CheckActiveEdit;
    // Checks the cells being edited in every grid; the first that fails gets
    // the focus.
    std::function<bool()> CheckAllEdits;
    // Ends the cell edits of every grid.
    std::function<void()> CloseEditors;
};

class TDocumentController : public QObject {
    Q_OBJECT
  public:
    // A child of `window`, the parent of its file dialogs and questions;
    // `messages` is the first message seam (the progress window's boxes).
    TDocumentController(TProgramState &state, QWidget *window, IOperator &messages,
                        TDocumentViews views);

    // Where the item commands show their messages and ask for files (at
    // first the given messages and the real file dialogs); a test puts
    // recorders here.
    void SetSeams(IOperator *messages, TItemDialogs *dialogs);
    IOperator &Messages() const { return *ItemMessages; }
    TItemDialogs *Dialogs() const { return ItemDialogs; }

    // The window's caption: the model's title, the item file set last opened
    // or saved, and " *" while the tables are modified (their own flag, which
    // the commands keep).
    QString Caption() const;
    // Something outside the document's commands changed the tables or the
    // model: the caption must be shown again.
    void UpdateCaption();

    // The unsaved-changes question; false when the command is cancelled.
    bool AskToSave();
    void NewDocument();
    // Save and Save as; true when the files were written.
    bool SaveDocument();
    bool SaveDocumentAs();
    bool ReadItemFiles(const QString &path);
    // Something other than the files (an SD card) filled the tables: they
    // belong to no file and are not saved yet.
    void TablesReplaced();
    bool WriteItemFiles(const QString &path);
    // Ctrl+Alt+F3: generated rows in every table.
    void FillTestData();
    // A table to or from a spreadsheet file the operator chooses.
    void ImportCsvFile(TTableKind kind);
    void ExportCsvFile(TTableKind kind);
    // File > Import price list...: the rows a CSV file names by a key,
    // changed after a preview, as one undo step.
    void ImportPriceList();
    // Puts the language file's texts into a dialog the document makes.
    std::function<void(QWidget *)> Translate;
    // The report box's lines into a text file the operator names.
    void SaveReportAs(const QStringList &lines);
    // The named rows of every table on the printer.
    void Print(const QFont &font);

    // The checks and the end of the grids' cell edits (the views' hooks).
    bool CheckActiveEdit() const;
    bool CheckAllEdits() const;
    void CloseEditors() const;

    // Undo and redo of the PLU and department tables on one stack.
    const QUndoStack &UndoSteps() const { return *UndoStack; }
    TTableHistory *History(TTableKind kind) const;
    // Ends an undo step of both tables (after a command that changed them).
    void CheckpointTables(const QString &text);
    // A new document: no step to undo.
    void ResetHistory();
    // What a session wrote into the tables (refusal marks) is no step of the
    // operator's.
    void AbsorbChanges();
    // After the model was applied: steps recorded over tables of another
    // size do not fit these.
    void FitHistoryToTables();
    // Undoes (redoes) a step; an edit still open is a step of its own first.
    void UndoRedo(bool undo);

  public slots:
    void NewItemClick();
    void OpenItemClick();
    void SaveItemClick();
    void SaveasItemClick();

  signals:
    // The document changed (its tables, its file name or its modified flag):
    // the caption must change.
    void CaptionChanged();

  private:
    TProgramState &State;
    QWidget *Window;
    TDocumentViews Views;
    // The full path of the item file set last opened or saved; empty after New.
    QString ItemFileName;
    IOperator *ItemMessages = nullptr;
    TItemDialogs *ItemDialogs = nullptr;
    QUndoStack *UndoStack = nullptr;
    TTableHistory *PLUHistory = nullptr, *DeptHistory = nullptr;
    int PLUHistoryRows = 0;
};
