#pragma once
// The header editor: the five lines the register prints at the top of each
// receipt, each plain or bold (double width), kept in section HeaderDefault of
// SYSTEM.CFG. A plain line holds the model's header width L, a bold line L/2.

#include <QDialog>
#include <array>

#include "session/programstate.h"
#include "settings/ecrsettings.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TTypingValidator;

class THeaderEditor : public QDialog {
    Q_OBJECT
  public:
    explicit THeaderEditor(TProgramState &state, QWidget *parent = nullptr);

    bool Execute();
    // Lines the file does not hold keep what their edits showed before.
    void Load();
    // Rewrites the five HeaderTxt keys in the order 1..5, which is the order
    // in which the download pairs them with their bold flags.
    // False (and the operator told why) when SYSTEM.CFG could not be written.
    bool Save();

    QGroupBox *GroupBox1;
    std::array<QLineEdit *, HeaderLineCount> HeaderEd{};
    std::array<QCheckBox *, HeaderLineCount> chk{};
    QPushButton *OKBtn, *CancelBtn;

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    void BoldClick(int k);  // k = 1..5
    void ApplyLimit(int k);
    TProgramState &State;
    std::array<TTypingValidator *, HeaderLineCount> Limits{};
};
