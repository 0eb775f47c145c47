#pragma once
// "Recycling": the dialog in which the operator edits the 100 package prices.
// Its grid is a working copy, filled from the recycling table when the dialog
// opens and written back only on OK.

#include <QAbstractTableModel>
#include <QDialog>
#include <functional>

#include "editgrid.h"
#include "items/itemtables.h"

class QPushButton;

class TRecyModel : public QAbstractTableModel, public TGridRules {
    Q_OBJECT
  public:
    explicit TRecyModel(const TItemTables &tables, QObject *parent = nullptr);

    QStringList Prices;  // rows 1 .. 100

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    void SetPrices(const QStringList &prices);

    TCellCheck Validate(int row, int col) override;
    bool FilterKey(int row, int col, const QString &text, bool hasSelection, QChar c) override;
    // A decimal key enters the locale's separator.
    QChar TypedChar(int row, int col, QChar c) const override;
    void ClearCells(int top, int left, int bottom, int right) override;
    QString CornerTitle() const override;

  private:
    const TItemTables &Tables;
};

class TRecyForm : public QDialog {
    Q_OBJECT
  public:
    explicit TRecyForm(const TItemTables &tables, QWidget *parent = nullptr);

    TEditGrid *RecyGrid;
    TRecyModel *Model;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

    // The table's prices into the grid; the grid back into the table (entry j
    // becomes number j with the price of row j).
    void Load(const TRecyTable &recy);
    void Store(TRecyTable &recy) const;

    // OK checks the current cell first; a failed check keeps the dialog open.
    void done(int result) override;

  protected:
    void showEvent(QShowEvent *event) override;  // centred on the screen
};

// Shows the dialog over the table; on OK the table takes the grid, and a
// change sets the document's modified mark. `exec` runs the modal dialog (a
// test drives it instead). True when closed with OK.
bool EditRecycling(TItemTables &tables, TRecyForm &form, const std::function<int(QDialog &)> &exec);
