#pragma once
// The fast sale button editors, one for each table layout. Both show without
// blocking the main window; each showing builds the rows from the table, and
// choosing the command while the editor is open only brings it to the front.
// OK stores the rows into the table and into SYSTEM.CFG and closes; a table
// that SYSTEM.CFG does not take is not stored (the operator is told why and
// the editor stays open with the edits). Close shuts the editor and stores
// nothing.
//
// TFastKeyEditor: the simple models' eight keys, each with its code
// (digits only, at most 13) and its sign flag as a check box; the check box
// in the title row sets all eight.

#include <QDialog>
#include <array>

#include "fastkeys/fastkeys.h"
#include "session/programstate.h"

class QCheckBox;
class QPushButton;
class TRegisterGrid;

class TFastKeyEditor : public QDialog {
    Q_OBJECT
  public:
    explicit TFastKeyEditor(TProgramState &state, QWidget *parent = nullptr);
    ~TFastKeyEditor() override;

    // Shows the editor with the rows of the table, or brings it to the front
    // as it is when it is open.
    void Open();

    // Row 0 and column 0 are the fixed title cells; cell (row r, column 1)
    // holds the code of key r - 1, column 2 its check box.
    TRegisterGrid *StringGrid1;
    QCheckBox *SignAll;                             // in the title row of column 2
    std::array<QCheckBox *, FastKeyCount> Signs{};  // rows 1..8
    QPushButton *btn1, *btn2;                       // "OK", "Close"

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private:
    void ShowRows();
    bool Store();
    void PlaceSignAll();

    TProgramState &State;
};
