#pragma once
// Edit > Change prices...: the prices of the selected rows (or of all rows)
// of the PLU or department grid by a percentage or an amount, rounded to a
// step or to an ending. The dialog shows how many prices change and each
// old and new price before anything is written; the arithmetic is the
// core's (items/pricechange.h).

#include <QDialog>

#include "items/pricechange.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

class TPriceChangeDlg : public QDialog {
    Q_OBJECT
  public:
    TPriceChangeDlg(const TMessageTexts &texts, QWidget *parent = nullptr);

    // Before each use: the table, the rows the operator selected (empty:
    // only "All rows" is offered) and the register's price decimals.
    void Setup(const TItemTable &table, const QList<int> &selectedRows, int priceDecimals);

    // What Apply writes (valid while the dialog is open or after it closed
    // with Apply); the change as the operator set it.
    const TPriceChangePlan &Plan() const { return CurrentPlan; }
    bool ValueValid() const { return Valid; }

    QRadioButton *SelectedRowsBtn, *AllRowsBtn;
    QComboBox *KindBox, *RoundingBox;
    QLineEdit *ValueEdit;
    QLabel *SummaryLbl;
    QTableWidget *PreviewGrid;
    QPushButton *OKBtn, *CancelBtn;

  private:
    void Recompute();

    const TMessageTexts &Texts;
    const TItemTable *Table = nullptr;
    QList<int> Selected;
    int Decimals = 2;
    bool Valid = false;
    TPriceChangePlan CurrentPlan;
};
