#pragma once
// The program's working copy of the register's item data: the PLU table, the
// department table and the recycling table, with the document's modified mark
// and the rules of their cells.
//
// For the sessions: row access by number (`PLU.Cell(row, col)`,
// `PLU.SetCell`), `ResetGrid()` before an upload, refusal marks
// (`SetRefused(row, true)` for a record the register refused), the limits
// (`Limit(col)`), and snapshots: `TItemTable saved = tables.PLU;` before an
// upload and `tables.PLU = saved;` when it fails. Writes by a session never set
// the modified mark.

#include <QString>
#include <QStringList>

#include "itemtable.h"
#include "recytable.h"
#include "text/sharedtexts.h"

class TModelState;

// What a cell check found: Ok, or not with the message to show (empty for a
// refusal without a message: text too long or not a number).
struct TCellCheck {
    bool Ok = true;
    QString Message;
    static TCellCheck Pass() { return {}; }
    static TCellCheck Fail(const QString &message = QString()) { return {false, message}; }
};

// Fills the "%d" places of a message text in order.
QString FormatMessage(const QString &text, int a, int b);

class TItemTables {
  public:
    // The form's own sizes before a model is applied.
    static constexpr int DesignPLURows = 10001;
    static constexpr int DesignDeptRows = 9;

    // `texts` must outlive the tables (the program state owns both).
    explicit TItemTables(const TSharedTexts &texts);

    const TSharedTexts *Texts;
    TItemTable PLU;
    TItemTable Dept;
    TRecyTable Recy;
    // Set when the operator changes a cell; cleared by New, Open and Save.
    bool Modified = false;

    // Row counts of the applied model: PLUCount + 1 and DeptCount + 1. Rows
    // keep their cells.
    void ApplyModel(const TModelState &model);

    // New: both tables and the recycling table back to their defaults, the
    // modified mark cleared.
    void NewDocument();
    void ResetRecycling();

    // The rules of a cell: may rewrite the cell (a number in its format, the
    // default for an empty cell); the message to show when it fails.
    TCellCheck ValidateCell(TItemTable &table, int col, int row);

    // Whether a typed character may enter a cell whose editor holds `cellText`
    // (`hasSelection`: part of it is selected and the character replaces it).
    // A character accepted into a name cell clears the row's refusal mark.
    bool FilterKey(TItemTable &table, int row, int col, const QString &cellText, bool hasSelection,
                   QChar c);
    // Whether `c` may follow `cellText` in a cell of column `col`: the rule of
    // typing without the length limit (names: name characters; numbers:
    // digits, one sign, one separator; other columns: digits). The CSV import
    // takes every character of a cell through it.
    static bool AcceptsChar(const TItemTable &table, int col, const QString &cellText, QChar c);
    // The character a key enters: '.' and ',' in a number column both enter
    // the locale's decimal separator.
    static QChar TypedChar(const TItemTable &table, int col, QChar c);
    // Backspace in a name cell clears the row's refusal mark.
    void BackspaceTyped(TItemTable &table, int row, int col);

    // Generated rows for every PLU and department row and every recycling
    // entry; no cell check, the modified mark unchanged.
    void FillTestData();

    // The lines a printout of the PLU table has: each row with a name (blanks
    // count), its columns 1 to 10 joined by TAB.
    QStringList PrintLines() const;

    // The recycling package price rule of its dialog.
    TCellCheck ValidateRecyPrice(QString &price) const;

  private:
    TCellCheck ValidatePLU(int col, int row);
    TCellCheck ValidateDept(int col, int row);
    const TMessageTexts &Msg() const { return Texts->MessageTexts; }
};

// The decimal places the checks keep in a number column (PLU price 2, stock
// 3, department price 2); 0 for the other columns.
int NumberDecimals(const TItemTable &table, int col);

// What the checks take in a column, said for a refusal ("a whole number from
// 1 to 8"); empty for a column that takes anything it can hold.
QString AllowedValues(const TItemTable &table, int col, const TMessageTexts &msg);

// Whether a typed character may enter a recycling price whose editor holds
// `cellText`.
bool FilterRecyKey(const QString &cellText, int limit, bool hasSelection, QChar c);
