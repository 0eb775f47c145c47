// The main window's port commands: the Communication settings, the register
// list and the register the window's sessions talk to (the port search runs
// as a session: the session controller's).
#include <QActionGroup>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>

#include "link/commdlg.h"
#include "link/portopener.h"
#include "link/registersdlg.h"
#include "mainform.h"
#include "session/registerchoice.h"
#include "session/sessionport.h"
#include "settings/appsettings.h"
#include "settings/inifile.h"
#include "settings/registerlist.h"
#include "status.h"
#include "text/helpers.h"

namespace {

// A click on the status bar's register area opens the choice of register,
// also while the Communication menu is locked until a Test.
class TPopupOnClick : public QObject {
  public:
    TPopupOnClick(QWidget *area, QMenu *menu) : QObject(area), Menu(menu) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::MouseButtonRelease) return false;
        auto *area = static_cast<QWidget *>(watched);
        Menu->popup(area->mapToGlobal(QPoint(0, -Menu->sizeHint().height())));
        return true;
    }

  private:
    QMenu *Menu;
};

}  // namespace

void TMainForm::CommsetItemClick() {
    CommDialog()->Execute();
    // The dialog reads and sets the port of [Comm]; a register of the list
    // in use stays in use.
    ApplyRegisterChoice();
}

TRegistersDlg *TMainForm::RegistersDialog() {
    if (!RegistersDlg) {
        RegistersDlg = new TRegistersDlg(State, this);
        RegistersDlg->TestRegister = [this](const TRegisterEntry &entry) {
            return SessionCtl->TestRegister(entry);
        };
        Translate(RegistersDlg);
    }
    return RegistersDlg;
}

void TMainForm::RegistersItemClick() {
    if (SessionCtl->SessionRunning()) return;
    RegistersDialog()->Execute();
    // The register in use may have a new name, address or speed, or be gone.
    ApplyRegisterChoice();
}

void TMainForm::CreateRegisterCommands() {
    CommMenu->addSeparator();
    RegistersItem = CommMenu->addAction("Registers...");
    RegistersItem->setObjectName("RegistersItem");
    TalkToMenu = CommMenu->addMenu("Sessions &talk to");
    TalkToMenu->setObjectName("TalkToMenu");
    connect(RegistersItem, &QAction::triggered, this, &TMainForm::RegistersItemClick);
    // The port search may store another port for [Comm].
    for (QAction *detect : {DetectportItem, DetectBtn})
        connect(detect, &QAction::triggered, this, &TMainForm::ApplyRegisterChoice);
    StatusLine->TipsArea->installEventFilter(new TPopupOnClick(StatusLine->TipsArea, TalkToMenu));
    StatusLine->TipsArea->setCursor(Qt::PointingHandCursor);
}

void TMainForm::ChooseRegister(const QString &name) {
    if (SessionCtl->SessionRunning()) return;
    TIniFile ini(State.SettingsPath());
    const bool ok = name.isEmpty()
                        ? ini.DeleteKey(appkeys::Comm, registerkeys::WindowRegister)
                        : ini.WriteString(appkeys::Comm, registerkeys::WindowRegister, name);
    if (!ok)
        QMessageBox::critical(
            this, QString(),
            Fill(State.Texts.MessageTexts.sSettingsNotSaved, ini.FileName(), ini.LastError()));
    ApplyRegisterChoice();
}

void TMainForm::ApplyRegisterChoice() {
    if (!TalkToMenu || SessionCtl->SessionRunning()) return;
    const TMessageTexts &t = State.Texts.MessageTexts;
    const TIniFile ini(State.SettingsPath());
    const QString name =
        ini.ReadString(appkeys::Comm, registerkeys::WindowRegister, QString()).trimmed();
    const TRegisterList list = TRegisterList::Read(ini);
    // A list that needs mending serves no session, as on the command line.
    const bool usable = list.Problems().isEmpty();
    const TRegisterEntry *entry = usable && !name.isEmpty() ? list.Find(name) : nullptr;
    if (!RegisterInUse) CommPortDevice = State.PortDevice;
    if (entry) {
        UseRegister(State, *entry);
        RegisterInUse = true;
    } else if (RegisterInUse) {
        UseCommPort(State, CommPortDevice);
        RegisterInUse = false;
    }
    const QString commPort = CommPortDevice.isEmpty()
                                 ? PortName(ini.ReadInteger(appkeys::Comm, appkeys::Port, 1))
                                 : CommPortDevice;
    if (!name.isEmpty() && !entry)
        StatusLine->SetCaption(Fill(t.sRegisterChoiceGone, name, commPort));

    // The menu: the port of the Communication settings, then the registers.
    TalkToMenu->clear();
    delete TalkToMenu->findChild<QActionGroup *>();
    auto *group = new QActionGroup(TalkToMenu);
    const auto choice = [&](const QString &text, const QString &chosen, bool checked) {
        QAction *a = TalkToMenu->addAction(text);
        a->setCheckable(true);
        a->setChecked(checked);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, chosen] { ChooseRegister(chosen); });
        return a;
    };
    choice(Fill(t.sCommPortChoice, commPort), QString(), !RegisterInUse);
    if (!list.Registers.isEmpty()) TalkToMenu->addSeparator();
    for (const TRegisterEntry &e : list.Registers)
        choice(Fill(QString("%1 (%2)"), e.Name, e.Address), e.Name,
               RegisterInUse && e.Name == State.RegisterName)
            ->setEnabled(usable);
    TalkToMenu->addSeparator();
    TalkToMenu->addAction(RegistersItem);

    // The status bar says where the next session goes once there is a list.
    const bool show = RegisterInUse || !list.Registers.isEmpty();
    const QString text =
        show ? Fill(t.sSessionsGoTo, RegisterInUse ? State.RegisterName : commPort) : QString();
    StatusLine->SetTips(text);
    StatusLine->TipsArea->setToolTip(RegisterInUse ? SessionPortName(State) : QString());
    StatusLine->SetShowTips(show);
    StatusLine->SetTipsWidth(show ? StatusLine->fontMetrics().horizontalAdvance(text) + 24 : 0);
    StatusLine->Refresh();
}
