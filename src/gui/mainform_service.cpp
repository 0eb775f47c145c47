// The main window's service functions: four key combinations that have no
// menu entry (test fill, quick parameter download, memory dump, program
// download behind the access code), and the change of the service password
// and the access code. Their sessions are the session controller's.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QUrl>

#include "mainform.h"
#include "progressform.h"
#include "service/datadlg.h"
#include "service/passworddlg.h"
#include "session/servicesessions.h"
#include "settings/paradlg.h"
#include "settings/servicepassword.h"
#include "status.h"

namespace {

// The window's key preview: it sees every key pressed in the main window
// before the control with the focus does, so the combinations work wherever
// the focus is, and whether or not the menus are locked. Keys pressed in
// another window (a dialog above it) are not its business.
class THiddenKeyFilter : public QObject {
  public:
    explicit THiddenKeyFilter(TMainForm *form) : QObject(form), Form(form) {}

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget->window() != Form) return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->isAutoRepeat() || !IsHiddenKey(key->key(), key->modifiers())) return false;
        // The command runs after the key's own delivery has ended: its
        // dialogs then start from a quiet event loop.
        const int k = key->key();
        const Qt::KeyboardModifiers m = key->modifiers();
        QMetaObject::invokeMethod(
            Form, [form = Form, k, m] { form->HiddenKey(k, m); }, Qt::QueuedConnection);
        return true;
    }

    static bool IsHiddenKey(int key, Qt::KeyboardModifiers modifiers) {
        const bool both =
            modifiers.testFlag(Qt::ControlModifier) && modifiers.testFlag(Qt::AltModifier);
        return both &&
               (key == Qt::Key_F3 || key == Qt::Key_F4 || key == Qt::Key_F6 || key == Qt::Key_F12);
    }

  private:
    TMainForm *Form;
};

}  // namespace

void TMainForm::CreateServiceCommands() {
    DataDlg = new TDataDlg(this);
    PasswordDlg = new TPasswordDlg(State, this);

    ChangePasswordItem = new QAction("Change Password...", this);
    ChangePasswordItem->setObjectName("mniChangePassword");
    FileMenu->insertAction(VatRateItem, ChangePasswordItem);
    connect(ChangePasswordItem, &QAction::triggered, this, &TMainForm::ChangePasswordItemClick);

    WindowPrompts.AskProgramFile = [this] {
        const TMessageTexts &t = State.Texts.MessageTexts;
        return QFileDialog::getOpenFileName(
            this, QString(), State.ProgramDir,
            QStringList{t.sFilterBinary, t.sFilterBmp, t.sFilterHex}.join(";;"));
    };
    WindowPrompts.OpenDocument = [](const QString &path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    qApp->installEventFilter(new THiddenKeyFilter(this));
}

bool TMainForm::HiddenKey(int key, Qt::KeyboardModifiers modifiers) {
    if (!THiddenKeyFilter::IsHiddenKey(key, modifiers) || SessionCtl->SessionRunning())
        return false;
    switch (key) {
        case Qt::Key_F3:
            DocumentCtl->FillTestData();
            break;
        case Qt::Key_F4:
            HiddenParameterDownload();
            break;
        case Qt::Key_F6:
            MemoryDump();
            break;
        case Qt::Key_F12: {
            // A wrong answer is said in the status bar, an empty one (the box
            // cancelled) is not; a stored code that no answer can match is a
            // setting to repair, and is said.
            const QString box = State.Texts.MessageTexts.sPasswordBox;
            const QString answer = WindowPrompts.AskPassword(box, box + ":");
            const QString path = State.SettingsPath();
            switch (CheckSecret(path, TSecret::AccessCode, answer)) {
                case TSecretCheck::Match:
                    ProgramDownload();
                    break;
                case TSecretCheck::Broken:
                    if (!TrimAnswer(answer).isEmpty())
                        ProgressForm->Error(State.Texts.MessageTexts.sSecretBroken.arg(
                            State.Texts.MessageTexts.sAccessCodeName, path,
                            accesskeys::AccessCode));
                    break;
                case TSecretCheck::NoMatch:
                    if (!TrimAnswer(answer).isEmpty())
                        StatusLine->SetCaption(State.Texts.MessageTexts.sWrongPassword);
                    break;
            }
            break;
        }
    }
    return true;
}

void TMainForm::HiddenParameterDownload() {
    if (!ParameterDialog()->Execute()) return;
    SessionCtl->DownloadParameters();
}

void TMainForm::MemoryDump() {
    DataDlg->setWindowTitle(State.Texts.MessageTexts.sUploadDataRange);
    TDumpRange range;
    if (!DataDlg->Execute(range)) return;
    const TDumpFiles files = DefaultDumpFiles(State);
    if (!SessionCtl->MemoryDump(range, files)) return;
    if (!WindowPrompts.OpenDocument(files.Listing))
        ProgressForm->Information(
            State.Texts.MessageTexts.sListingIsIn.arg(QDir::toNativeSeparators(files.Listing)));
}

void TMainForm::ProgramDownload() {
    const QString path = WindowPrompts.AskProgramFile();
    if (path.isEmpty()) return;
    SessionCtl->ProgramDownload(path);
}

void TMainForm::ChangePasswordItemClick() {
    PasswordDlg->Execute();
}
