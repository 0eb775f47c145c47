#pragma once
// Communication > Registers...: the shop's registers by name as SYSTEM.CFG
// keeps them ([Registers], [RegisterSpeeds]; the groups of [RegisterGroups]
// follow a rename or a removal). Add, remove, rename, change an address or a
// session speed, and Test one register: its model and when it last answered
// a session show in its row.
//
// What is wrong with the list shows under it, and a list with anything
// wrong is never written: OK stays off until it is mended. OK writes the
// three sections and the window's choice of register (renamed or removed
// with its register) in one save; every other line of SYSTEM.CFG stays as it
// was. Cancel writes nothing.

#include <QDialog>
#include <QStringList>
#include <functional>

#include "session/sessionresult.h"
#include "settings/registerlist.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
struct TProgramState;

class TRegistersDlg : public QDialog {
    Q_OBJECT
  public:
    explicit TRegistersDlg(TProgramState &state, QWidget *parent = nullptr);

    // Reads the list, shows the dialog and writes the list on OK. True when
    // it was written.
    bool Execute();
    // The halves of Execute: the list as SYSTEM.CFG has it now; and the
    // list written, false (the reason under the list) when it has anything
    // wrong or the file could not be written.
    void Load();
    bool Store();

    // Runs the Test of a register (the window's session controller).
    std::function<TSessionResult(const TRegisterEntry &)> TestRegister;

    // The list as the dialog holds it now.
    const TRegisterList &List() const { return Registers; }
    // Selects the register in row `row`.
    void SelectRow(int row);
    // What is wrong with the list now, as shown under it.
    QStringList Problems() const;

    // Columns: name, address, session speed, model, last reached.
    enum { ColName, ColAddress, ColSpeed, ColModel, ColReached };
    QTreeWidget *RegisterList;
    QPushButton *AddBtn, *RemoveBtn, *TestBtn;
    QLabel *NameLabel, *AddressLabel, *SpeedLabel;
    QLineEdit *NameEdit, *AddressEdit;
    QComboBox *SpeedCB;
    // The problems of the list, the outcome of a Test, a file that could not
    // be written.
    QLabel *MessageLabel;
    QPushButton *OKBtn, *CancelBtn;

  private:
    void AddClick();
    void RemoveClick();
    void TestClick();
    void NameEdited(const QString &text);
    void AddressEdited(const QString &text);
    void SpeedChosen(int index);
    void RowChanged();
    // The row of the list as the list holds it.
    void ShowRow(int row);
    void ShowProblems(const QString &extra = QString(), bool error = true);
    int CurrentRow() const;

    TProgramState &State;
    TRegisterList Registers;
    // The name each register had in the file (empty: added here), to carry
    // the window's choice of register over a rename.
    QStringList FileNames;
    QStringList LoadedNames;  // every name the file had
    // A name typed that cannot be one; the list keeps the last good one.
    QString NameProblem;
    bool Filling = false;
};
