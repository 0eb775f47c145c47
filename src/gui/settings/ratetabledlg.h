#pragma once
// The two small rate dialogs of section TaxDefault: the VAT rate editor (nine
// rates A..I and which of them is tax-free) and the discount editor (ten
// discount values and the selected one). Both load SYSTEM.CFG on every
// opening and write it on OK only; what the operator did not change is
// written back as it was loaded.

#include <QDialog>
#include <QList>

#include "session/programstate.h"
#include "settingsedits.h"

class QComboBox;
class QGroupBox;
class QPushButton;

class TRateTableDlg : public QDialog {
    Q_OBJECT
  public:
    bool Execute();
    void Load();
    // False (and the operator told why) when SYSTEM.CFG could not be written.
    bool Save();

    QGroupBox *GroupBox1;
    QList<TRateEdit *> VATME;  // VATME1.. in order
    QComboBox *TaxFreeCB;
    QPushButton *OKBtn, *CancelBtn;

  protected:
    struct TKeys {
        QString (*Rate)(int n);
        QString Index;
        int IndexDefault;
    };
    TRateTableDlg(TProgramState &state, QWidget *parent, const TKeys &keys, int count,
                  const QString &group, const QStringList &labels, const QString &suffix,
                  const QString &listLabel, const QStringList &items);
    virtual void SelectionChanged(int) {}

    TProgramState &State;

  private:
    TKeys Keys;
    TLoadedKeys Loaded;  // from the last Load
};

// "VAT Rate": the edit of the tax-free rate is disabled; its value stays and
// the parameter download sends the tax-free mark for it instead. The last
// entry of the list, "None", makes no rate tax-free (Tax-free = NoTaxFree).
class TVatRateEditor : public TRateTableDlg {
    Q_OBJECT
  public:
    explicit TVatRateEditor(TProgramState &state, QWidget *parent = nullptr);

  protected:
    void SelectionChanged(int index) override;
};

// "Discount Value": ten values kept in the settings file only.
class TDiscountEditor : public TRateTableDlg {
    Q_OBJECT
  public:
    explicit TDiscountEditor(TProgramState &state, QWidget *parent = nullptr);
};
