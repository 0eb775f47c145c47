#pragma once
// "About...": the model's title, this program's version and build date, and
// the company name of SYSTEM.CFG ([Version] CompanyName).

#include <QDialog>

class QLabel;
class QPushButton;
class TLabel3D;
struct TProgramState;

class TAboutBox : public QDialog {
    Q_OBJECT
  public:
    explicit TAboutBox(TProgramState &state, QWidget *parent = nullptr);

    // Fills in the current title, the version, the build and the company,
    // and shows the box modally.
    void Execute();
    // The texts Execute shows.
    void Refresh();

    QLabel *ProgramIcon;
    TLabel3D *NameLabel;  // the current title, shaded
    QLabel *Version;      // "Version 0.1"
    QLabel *Label1;       // "Build  20260314"
    TLabel3D *Label3D1;   // the company name
    QPushButton *OKButton;

    // This program's version and the date it was built (YYYYMMDD).
    static QString ProgramVersion();
    static QString BuildDate();

  private:
    TProgramState &State;
};
