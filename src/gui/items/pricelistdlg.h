#pragma once
// File > Import price list...: a CSV file applied to the PLU or department
// table by a key. The operator chooses the file, the table, the key and the
// column each header stands for (pre-filled from the headers), and sees the
// changes (old -> new), the lines that match nothing and the refused ones
// before Apply. The dialog changes nothing itself: the caller applies Plan().

#include <QDialog>
#include <QList>
#include <functional>

#include "items/csvupdate.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class TItemTables;

class TPriceListDlg : public QDialog {
    Q_OBJECT
  public:
    TPriceListDlg(const TItemTables &tables, QWidget *parent = nullptr);

    // Another file; its headers fill the column choices afresh.
    void SetFile(const QString &path);
    // What Apply applies (CanApply() and changes, or Apply is disabled).
    const TCsvUpdate &Plan() const { return CurrentPlan; }
    // The choice of the file's column `field` (-1: ignored).
    void SetFieldColumn(int field, int column);
    int FieldCount() const { return int(ColumnBoxes.size()); }
    // Lines the preview shows at most; the rest are counted.
    static constexpr int ShownChanges = 2000;

    // Asks for a file (Browse...); empty when cancelled.
    std::function<QString()> Browse;

    QLineEdit *FileEdt;
    QPushButton *BrowseBtn;
    QComboBox *TableBox, *KeyBox;
    QCheckBox *AddBox;
    QLabel *KeyLbl, *ColumnsLbl, *PreviewLbl, *SummaryLbl;
    QPlainTextEdit *PreviewEd;
    QPushButton *OKBtn, *CancelBtn;

  private:
    TTableKind Kind() const;
    void FillColumns();
    void Replan();

    const TItemTables &Tables;
    QString Text;       // the file's text
    QString FileError;  // why it could not be read
    QStringList Headers;
    QVBoxLayout *ColumnRows;
    QList<QComboBox *> ColumnBoxes;
    TCsvUpdate CurrentPlan;
};
