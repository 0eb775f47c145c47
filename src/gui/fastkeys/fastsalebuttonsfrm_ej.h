#pragma once
// The fast sale button editor of the 64-byte table (journal models and model
// 4): eight keys, each with its number, its kind, its sign flag and eight code
// slots, in a grid over an in-memory table of eight records.
//
// The kind is chosen from a list of the four kind texts and nothing else; the
// sign is a check box; a code takes digits only, at most 13. A kind uses the
// first 0, 1, 4 or 8 slots (group, PLU, mini list, set): only those and (but
// for a group) the sign take edits. OK stores them into the table; the other
// slots keep what the table holds, and the register gets them too.

#include <QAbstractTableModel>
#include <QDialog>
#include <QStyledItemDelegate>
#include <array>

#include "fastkeys/fastkeys.h"
#include "session/programstate.h"

class QPushButton;
class QTableView;

// The in-memory table behind the grid: one record per key.
class TFastKeyRecords : public QAbstractTableModel {
    Q_OBJECT
  public:
    // The fields in column order.
    enum TField { DepNo = 0, KeyType = 1, Sign = 2, Barcode1 = 3, FieldCount = 3 + FastKeySlots };

    struct TRecord {
        int DepNo = 0;
        QString KeyType;  // one of the kind texts, or empty
        bool Sign = false;
        std::array<QString, FastKeySlots> Barcode;
        bool operator==(const TRecord &) const = default;
    };
    // The record that shows key `number` (1..8).
    static TRecord Of(int number, const TSignEJ &key);

    using QAbstractTableModel::QAbstractTableModel;

    void Clear();
    // The column titles: key number, kind, sign, and the code columns' title
    // with %1 for the code's number (the shared texts' "FastEJ Titles").
    QStringList Titles{"DepNo", "KeyType", "Sign", "Barcode%1"};
    void Append(const TRecord &record);
    const TRecord &Record(int row) const { return Records[size_t(row)]; }
    int Count() const { return int(Records.size()); }

    // The kind a record's text names: its first character as a digit, 0 when
    // it is empty or starts with no digit.
    static int KindOf(const QString &keyType);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    std::vector<TRecord> Records;
};

// The grid's editors: the list of kinds and the code edits.
class TFastKeyDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
};

class TJournalFastKeyEditor : public QDialog {
    Q_OBJECT
  public:
    explicit TJournalFastKeyEditor(TProgramState &state, QWidget *parent = nullptr);

    // Shows the editor with the records of the table, or brings it to the
    // front as it is when it is open.
    void Open();

    TFastKeyRecords *dxFastKey;
    QTableView *wwDBGroupDta1;
    QPushButton *btn1, *btn2;  // "OK", "Close"

  private:
    void ShowRecords();
    bool Store();

    TProgramState &State;
};
