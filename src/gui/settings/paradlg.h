#pragma once
// The parameter dialog: the register's rates, display darkness, register
// number, scale type, option flags, clerks and barcode types, kept in section
// Default of SYSTEM.CFG. It only edits the file; the parameter download sends
// the values to the register.

#include <QDialog>
#include <QScrollArea>
#include <array>
#include <functional>

#include "session/programstate.h"
#include "settings/ecrsettings.h"
#include "settingsedits.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;

// The scrolling box: one notch of the mouse wheel moves it 25 pixels.
class TWheelScrollBox : public QScrollArea {
    Q_OBJECT
  public:
    using QScrollArea::QScrollArea;
    static constexpr int WheelStep = 25;

  protected:
    void wheelEvent(QWheelEvent *event) override;
};

class TParameterDlg : public QDialog {
    Q_OBJECT
  public:
    explicit TParameterDlg(TProgramState &state, QWidget *parent = nullptr);

    // Loads SYSTEM.CFG, shows the dialog modally and saves on OK; true when
    // the operator confirmed.
    bool Execute();

    void Load();
    // Writes every key the dialog edits: a control the operator changed
    // writes its value, any other the text its key held when loaded, also
    // where the control cannot show it (a value outside its range).
    // False (and the operator told why) when SYSTEM.CFG could not be written.
    bool Save();

    // The information box of the password length check; tests replace it.
    std::function<void(const QString &)> ShowMessage;

    TWheelScrollBox *ScrollBox1;
    QFrame *Panel1;
    TRateEdit *DecRateME, *IncRateME;
    TSpinEdit *LcdDarkSE, *se_EcrNo;
    QComboBox *cbbScaleType;
    QLineEdit *edt_FisNum;
    QGroupBox *GroupBox1;
    // The check box of option key Flag<byte><bit>; null for keys without one.
    std::array<std::array<QCheckBox *, 8>, OptionByteCount> Flags{};
    QGroupBox *ClerkGB;
    std::array<QLineEdit *, ClerkCount> ClerkNameEd{}, ClerkPWDEd{};
    QGroupBox *BTGB;
    std::array<TSpinEdit *, BarcodeTypeCount> BCodeSE{};
    QPushButton *OKBtn, *CancelBtn;

    // The order in which visible flags stand, top to bottom.
    static const std::vector<std::pair<int, int>> &FlagOrder();
    static constexpr int FirstFlagTop = 17;
    static constexpr int FlagStep = 20;

  public slots:
    void OKBtnClick();

  protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void AdaptToModel();
    bool CheckPassword(QLineEdit *edit);

    TProgramState &State;
    QLineEdit *PendingPassword = nullptr;  // left with a check not yet made
    TLoadedKeys Loaded;                    // from the last Load
};
