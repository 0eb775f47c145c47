/*
 * Builds the main window, a menu bar, a toolbar and a column holding the top bar, the grids, the
 * report view and the status line, then hands the commands to two controllers. TDocumentController
 * handles new, open, save, CSV import and export, and undo; TSessionController handles everything
 * that talks to the register. The controllers report back through signals: the caption, the status
 * line, a found model and a read report. A found model runs ApplyModel, which resizes the name
 * limits and shows only the menu items the model supports. Closing goes through closeEvent, which
 * offers a save, or waits when a session is still running.
 */
#include "mainform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QStyleOptionMenuItem>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>

#include "items/itemgrid.h"
#include "progressform.h"
#include "status.h"

namespace {

// Appends to the menu, so the order of calls is the order of the items.
QAction *MenuItem(QMenu *menu, const char *name, const char *caption) {
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
}

// A menu that shows every shortcut of an item, not only the first: "F3,
// Ctrl+O" beside "Open...".
class TShortcutsMenu : public QMenu {
  public:
    TShortcutsMenu(const QString &title, QWidget *parent) : QMenu(title, parent) {}

  protected:
    // Qt puts a single key's text after a tab in the item text. This keeps the caption before that
    // tab and replaces the key text with every shortcut; Open with F3 and Ctrl+O becomes
    // "Open...\tF3, Ctrl+O".
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override {
        QMenu::initStyleOption(option, action);
        const QList<QKeySequence> keys = action->shortcuts();
        // A caption with keys of its own (after a TAB) keeps them.
        if (keys.size() < 2 || action->text().contains(u'\t')) return;
        QStringList texts;
        for (const QKeySequence &k : keys) texts << k.toString(QKeySequence::NativeText);
        option->text = option->text.section(u'\t', 0, 0) + u'\t' + texts.join(QStringLiteral(", "));
    }
};

template <class Receiver, class Handler>
void Bind(QAction *action, Receiver *receiver, Handler handler) {
    // The receiver is the context of the connection, so the connection ends when the receiver is
    // destroyed. The handler may be a member function pointer or a lambda.
    QObject::connect(action, &QAction::triggered, receiver, handler);
}

}  // namespace

// Menus and toolbar come first, because WireCommands, run from FormCreate, binds their actions.
TMainForm::TMainForm(TProgramState &state, QWidget *parent) : QMainWindow(parent), State(state) {
    setObjectName("MainForm");
    CreateMenus();
    CreateToolbar();

    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    // The status bar closes the window at its foot.
    column->setContentsMargins(2, 2, 2, 0);
    CreateTopDock(column);
    GridPlace = new QHBoxLayout;
    column->addLayout(GridPlace, 1);
    ReportPlace = new QVBoxLayout;
    column->addLayout(ReportPlace);
    StatusLine = new TStatus(central);
    column->addWidget(StatusLine);
    setCentralWidget(central);

    // The unique_ptr owns the progress window and the raw pointer is the one handed out; it must
    // exist before FormCreate, since both controllers take it by reference.
    ProgressFormOwner = std::make_unique<TProgressForm>(this);
    ProgressForm = ProgressFormOwner.get();
    CreateSettingsForms();
    resize(1000, 680);
    // FormCreate runs after the layout, the status line and the settings forms exist. WireCommands
    // connects StatusLine and ReportView.
    FormCreate();
    CreatePresentation();
}

// The session controller goes first (the last member), the progress window
// after it, the document and the windows with the children.
TMainForm::~TMainForm() = default;

void TMainForm::CreateMenus() {
    // Only the File menu uses TShortcutsMenu, the one whose items have more than one key; the
    // other menus are plain QMenus.
    FileMenu = new TShortcutsMenu("&File", this);
    menuBar()->addMenu(FileMenu);
    FileMenu->setObjectName("FileMenu");
    // Besides the register program's own keys (F3, Ctrl+S), the keys every
    // desktop program has: Ctrl+N, Ctrl+O, Ctrl+Shift+S and Ctrl+Q.
    NewItem = MenuItem(FileMenu, "NewItem", "&New");
    NewItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    OpenItem = MenuItem(FileMenu, "OpenItem", "&Open...");
    OpenItem->setShortcuts({QKeySequence(Qt::Key_F3), QKeySequence(Qt::CTRL | Qt::Key_O)});
    SaveItem = MenuItem(FileMenu, "SaveItem", "&Save");
    SaveItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    SaveasItem = MenuItem(FileMenu, "SaveasItem", "Save &as...");
    SaveasItem->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    ReportSaveAsItem = MenuItem(FileMenu, "ReportSaveAs1", "Report Save As...");
    // Called here so that the import and export entries sit between Report Save As and Recycling.
    CreateCsvMenus();
    RecyItem = MenuItem(FileMenu, "RecyItem", "Recycling...");
    ParameterItem = MenuItem(FileMenu, "ParameterItem", "Parameter...");
    ServiceInfoItem = MenuItem(FileMenu, "mniServiceInfo", "Service Info");
    VatRateItem = MenuItem(FileMenu, "axRate1", "VAT Rate...");
    HeaderItem = MenuItem(FileMenu, "Message1", "Header...");
    TariffItem = MenuItem(FileMenu, "mniariff1", "Tariff");
    CarsItem = MenuItem(FileMenu, "mniCARS1", "CARS");
    DiscountItem = MenuItem(FileMenu, "SetDiscount1", "Set Discount...");
    DriverMessageItem = MenuItem(FileMenu, "mniDriverMessage1", "Driver Message...");
    LoadSDDataItem = MenuItem(FileMenu, "mniLoadSDData1", "Load SD Data");
    // The logo items and their separator start hidden; ApplyModel shows them for a model whose
    // menus have logos.
    LogoSeparator = FileMenu->addSeparator();
    LogoSeparator->setObjectName("N15");
    LogoSeparator->setVisible(false);
    HeadLogoItem = MenuItem(FileMenu, "mniHeadLogo1", "Head Logo");
    HeadLogoItem->setVisible(false);
    TailLogoItem = MenuItem(FileMenu, "mniLogo1", "Tail Logo");
    TailLogoItem->setVisible(false);
    PrintItem = MenuItem(FileMenu, "PrintItem", "Print...");
    FontItem = MenuItem(FileMenu, "FontItem", "Font...");
    FastKeysItem = MenuItem(FileMenu, "HotKey1", "Fast sale buttons...");
    ExitItem = MenuItem(FileMenu, "ExitItem", "E&xit");
    ExitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    CreateEditMenu();

    CommMenu = menuBar()->addMenu("&Communication");
    CommMenu->setObjectName("CommMenu");
    CommsetItem = MenuItem(CommMenu, "CommsetItem", "&Setting...");
    DetectportItem = MenuItem(CommMenu, "DetectportItem", "&Detect port...");
    TestItem = MenuItem(CommMenu, "TestItem", "Test");
    DownloadItem = MenuItem(CommMenu, "DownloadItem", "Download data...");
    // F9, F6 and F7 act without opening the menu.
    DownloadItem->setShortcut(Qt::Key_F9);
    UploadItem = MenuItem(CommMenu, "UploadItem", "Upload data...");
    UploadItem->setShortcut(Qt::Key_F6);
    UploadRPItem = MenuItem(CommMenu, "UploadRPItem", "Upload PLU Report");
    UploadRPItem->setShortcut(Qt::Key_F7);
    RestoreBackupItem = MenuItem(CommMenu, "RestoreBackupItem", "Restore backup...");
    DownloadRegistersItem = MenuItem(CommMenu, "DownloadRegistersItem", "Download to registers...");

    HelpMenu = menuBar()->addMenu("&Help");
    HelpMenu->setObjectName("HelpMenu");
    AboutItem = MenuItem(HelpMenu, "AboutItem", "&About...");
}

void TMainForm::CreateCsvMenus() {
    ImportCsvMenu = FileMenu->addMenu("Import table");
    ImportCsvMenu->setObjectName("ImportCsvMenu");
    ImportCsvPLU = ImportCsvMenu->addAction("PLU table...");
    ImportCsvPLU->setObjectName("ImportCsvPLU");
    ImportCsvDept = ImportCsvMenu->addAction("Department table...");
    ImportCsvDept->setObjectName("ImportCsvDept");
    ImportPriceList = MenuItem(FileMenu, "ImportPriceListItem", "Import price list...");
    ExportCsvMenu = FileMenu->addMenu("Export CSV");
    ExportCsvMenu->setObjectName("ExportCsvMenu");
    ExportCsvPLU = ExportCsvMenu->addAction("PLU table...");
    ExportCsvPLU->setObjectName("ExportCsvPLU");
    ExportCsvDept = ExportCsvMenu->addAction("Department table...");
    ExportCsvDept->setObjectName("ExportCsvDept");
}

void TMainForm::CreateToolbar() {
    // It stands on the top bar with the model label (CreateTopDock).
    MainToolbar = new QToolBar(this);
    MainToolbar->setObjectName("Main");
    MainToolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    MainToolbar->setMovable(false);
    // Each button is an action added to the toolbar in call order. A null hint gives an empty
    // tooltip.
    auto button = [this](const char *name, const char *caption, const char *hint) {
        QAction *a = MainToolbar->addAction(caption);
        a->setIconText(caption);  // keeps "Recycling..." whole on its button
        a->setObjectName(name);
        a->setToolTip(hint ? QString(hint) : QString());
        return a;
    };
    TestBtn = button("TestBtn", "START", "Test");
    DetectBtn = button("ToolbarButton9710", "Detect", "Communication setting");
    CommBtn = button("CommBtn", "COM", "Communication setting");
    NewBtn = button("NewBtn", "New", "New");
    OpenBtn = button("OpenBtn", "Open", "Open");
    SaveBtn = button("SaveBtn", "Save", "Save");
    PreferencesBtn = button("PreferencesBtn", "Parameter", "Preferences");
    HeaderBtn = button("ToolbarButton971", "Header", "Header");
    VatRateBtn = button("ToolbarButton972", "Vat Rate", "Vat Rate");
    ServiceBtn = button("ToolbarButton975", "Service", nullptr);
    FastKeysBtn = button("ToolbarButton973", "Fast", "FastButton Set");
    RecyclingBtn = button("ToolbarButton974", "Recycling...", "Recycling");
    TariffBtn = button("ToolbarButton979", "Tariff", nullptr);
    CarsBtn = button("ToolbarButton978", "CARS", nullptr);
    DriversBtn = button("ToolbarButton976", "Drivers", nullptr);
    DiscountBtn = button("ToolbarButton977", "Discount", nullptr);
    ToolbarSeparator = MainToolbar->addSeparator();
    ToolbarSeparator->setObjectName("ToolbarSep975");
    DownLoadBtn = button("DownLoadBtn", "Down", "Download data");
    UploadBtn = button("UploadBtn", "Upload", "Upload data");
    ExitBtn = button("ExitBtn", "Exit", "Exit");
    ReportBtn = button("ReportBtn", "Upload report", nullptr);
    // These start hidden, and nothing in this file shows them again.
    for (QAction *hidden :
         {ReportBtn, TariffBtn, CarsBtn, DriversBtn, DiscountBtn, ToolbarSeparator})
        hidden->setVisible(false);
}

void TMainForm::FormCreate() {
    // The three callbacks let the document controller check the active grid or both grids, and
    // close open grid editors, before it acts.
    DocumentCtl = new TDocumentController(
        State, this, *ProgressForm,
        {[this] { return CheckActiveGrid(); }, [this] { return CheckBothGrids(); },
         [this] { CloseGridEditors(); }});
    DocumentCtl->Translate = [this](QWidget *w) { Translate(w); };
    // The session controller is built on the document controller and the progress window, so it is
    // created after both.
    SessionCtl = std::make_unique<TSessionController>(State, *DocumentCtl, *ProgressForm, this,
                                                      [this](QWidget *w) { Translate(w); });
    SessionCtl->ConnectEditors(ServiceInfo);
    SessionCtl->AskPassword = [this](const QString &caption, const QString &prompt) {
        // Without a window prompt the password is empty.
        return WindowPrompts.AskPassword ? WindowPrompts.AskPassword(caption, prompt) : QString();
    };
    InitGrids();
    // Communication settings are loaded before the commands are created and wired.
    State.LoadCommSettings();
    CreateServiceCommands();
    WireCommands();
    CreateRegisterCommands();
}

// The menu items and buttons to their handlers: the window's own, the
// document's and the sessions'; and what the controllers report to the window.
void TMainForm::WireCommands() {
    // Several toolbar buttons share a handler with their menu item, so both run the same code.
    const std::pair<QAction *, void (TMainForm::*)()> own[] = {
        {ReportSaveAsItem, &TMainForm::ReportSaveAsItemClick},
        {RecyItem, &TMainForm::RecyItemClick},
        {ParameterItem, &TMainForm::ParameterItemClick},
        {ServiceInfoItem, &TMainForm::ServiceInfoItemClick},
        {VatRateItem, &TMainForm::VatRateItemClick},
        {HeaderItem, &TMainForm::HeaderItemClick},
        {TariffItem, &TMainForm::TariffItemClick},
        {CarsItem, &TMainForm::CarsItemClick},
        {DiscountItem, &TMainForm::DiscountItemClick},
        {DriverMessageItem, &TMainForm::DriverMessageItemClick},
        {PrintItem, &TMainForm::PrintItemClick},
        {FontItem, &TMainForm::FontItemClick},
        {FastKeysItem, &TMainForm::FastKeysItemClick},
        {ExitItem, &TMainForm::ExitItemClick},
        {CommsetItem, &TMainForm::CommsetItemClick},
        {AboutItem, &TMainForm::AboutItemClick},
        {CommBtn, &TMainForm::CommsetItemClick},
        {PreferencesBtn, &TMainForm::ParameterItemClick},
        {HeaderBtn, &TMainForm::HeaderItemClick},
        {VatRateBtn, &TMainForm::VatRateItemClick},
        {ServiceBtn, &TMainForm::ServiceBtnClick},
        {FastKeysBtn, &TMainForm::FastKeysItemClick},
        {RecyclingBtn, &TMainForm::RecyItemClick},
        {TariffBtn, &TMainForm::TariffItemClick},
        {CarsBtn, &TMainForm::CarsItemClick},
        {DriversBtn, &TMainForm::DriverMessageItemClick},
        {DiscountBtn, &TMainForm::DiscountItemClick},
        {ExitBtn, &TMainForm::ExitItemClick},
    };
    for (const auto &[action, handler] : own) Bind(action, this, handler);

    TDocumentController *document = DocumentCtl;
    const std::pair<QAction *, void (TDocumentController::*)()> documents[] = {
        {NewItem, &TDocumentController::NewItemClick},
        {OpenItem, &TDocumentController::OpenItemClick},
        {SaveItem, &TDocumentController::SaveItemClick},
        {SaveasItem, &TDocumentController::SaveasItemClick},
        {NewBtn, &TDocumentController::NewItemClick},
        {OpenBtn, &TDocumentController::OpenItemClick},
        {SaveBtn, &TDocumentController::SaveItemClick},
    };
    // Document commands are bound with the document controller as receiver, so they run on that
    // object.
    for (const auto &[action, handler] : documents) Bind(action, document, handler);
    Bind(ImportCsvPLU, document, [document] { document->ImportCsvFile(TTableKind::PLU); });
    Bind(ImportCsvDept, document, [document] { document->ImportCsvFile(TTableKind::Dept); });
    Bind(ImportPriceList, document, [document] { document->ImportPriceList(); });
    Bind(ExportCsvPLU, document, [document] { document->ExportCsvFile(TTableKind::PLU); });
    Bind(ExportCsvDept, document, [document] { document->ExportCsvFile(TTableKind::Dept); });
    Bind(UndoItem, document, [document] { document->UndoRedo(true); });
    Bind(RedoItem, document, [document] { document->UndoRedo(false); });
    // The undo and redo items follow the undo stack's own state.
    connect(&document->UndoSteps(), &QUndoStack::canUndoChanged, UndoItem, &QAction::setEnabled);
    connect(&document->UndoSteps(), &QUndoStack::canRedoChanged, RedoItem, &QAction::setEnabled);
    connect(document, &TDocumentController::CaptionChanged, this, &TMainForm::UpdateCaption);

    TSessionController *sessions = SessionCtl.get();
    const std::pair<QAction *, void (TSessionController::*)()> sessionCommands[] = {
        {LoadSDDataItem, &TSessionController::LoadSDDataItemClick},
        {HeadLogoItem, &TSessionController::HeadLogoItemClick},
        {TailLogoItem, &TSessionController::TailLogoItemClick},
        {DetectportItem, &TSessionController::DetectportItemClick},
        {TestItem, &TSessionController::TestItemClick},
        {DownloadItem, &TSessionController::DownloadItemClick},
        {UploadItem, &TSessionController::UploadItemClick},
        {UploadRPItem, &TSessionController::UploadRPItemClick},
        {RestoreBackupItem, &TSessionController::RestoreBackupItemClick},
        {DownloadRegistersItem, &TSessionController::DownloadRegistersItemClick},
        {TestBtn, &TSessionController::TestItemClick},
        {DetectBtn, &TSessionController::DetectportItemClick},
        {DownLoadBtn, &TSessionController::DownloadItemClick},
        {UploadBtn, &TSessionController::UploadItemClick},
    };
    for (const auto &[action, handler] : sessionCommands) Bind(action, sessions, handler);
    connect(sessions, &TSessionController::StatusLine, StatusLine, &TStatus::SetCaption);
    connect(sessions, &TSessionController::ModelFound, this, &TMainForm::ApplyModel);
    // A found register locks the commands through LockCommands(true).
    connect(sessions, &TSessionController::RegisterFound, this, [this] { LockCommands(true); });
    connect(sessions, &TSessionController::ReportRead, ReportView, &QPlainTextEdit::setPlainText);
}

void TMainForm::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // FormShow runs once, on the first show the program asks for itself; spontaneous shows come
    // from the window system, for example restoring a minimized window.
    if (!Shown && !event->spontaneous()) {
        Shown = true;
        FormShow();
    }
}

void TMainForm::ApplyModel() {
    const QString title = State.ApplyModel();
    const int modelNo = State.Model.ModelNo;
    ModelLabel->setText(State.Texts.ModelNames.value(modelNo));
    UpdateCaption();
    // The display name is cleared and the application name becomes the model's title.
    QApplication::setApplicationDisplayName(QString());
    QApplication::setApplicationName(title);

    RecyItem->setVisible(State.Model.CurrentModel.HasRecycling);
    // The PLU and department name limits take the model's name width before the grids are updated,
    // so the grids get the new limit.
    State.Texts.PLU.Limits[pcName] = State.Model.NameWidth;
    State.Texts.Dept.Limits[dcName] = State.Model.NameWidth;
    ApplyModelToGrids();

    // What the menu table gives for the model number decides which model-specific items are
    // visible.
    const TModelMenus menus = ModelMenus(modelNo);
    for (QAction *a : {LogoSeparator, HeadLogoItem, TailLogoItem}) a->setVisible(menus.Logos);
    LoadSDDataItem->setVisible(menus.LoadSDData);
    for (QAction *a : {RecyItem, FastKeysItem, UploadRPItem}) a->setVisible(menus.Recycling);
    for (QAction *a : {TariffItem, DiscountItem, DriverMessageItem}) a->setVisible(menus.Tariff);
}

void TMainForm::UpdateCaption() {
    // Runs when the document's caption changes and after a model is applied.
    setWindowTitle(DocumentCtl->Caption());
}

TItemGrid *TMainForm::Grid(TTableKind kind) const {
    // Any kind other than PLU gives the department grid.
    return kind == TTableKind::PLU ? PLUGrid : DeptGrid;
}

void TMainForm::closeEvent(QCloseEvent *event) {
    // With no session running, unsaved edits are offered a save. Cancelling that question ignores
    // the close, so the window stays open.
    if (!SessionCtl->SessionRunning()) {
        // Unsaved edits are offered a save first, as New and Open do.
        if (!DocumentCtl->AskToSave()) return event->ignore();
        return QMainWindow::closeEvent(event);
    }
    // The session is on the stack below this event: it must return before the
    // window goes. Cancel it (or take the error line it waits on) and close
    // when it has ended.
    event->ignore();
    SessionCtl->CloseWhenEnded();
}

void TMainForm::ExitItemClick() {
    // Exit goes through close, so it takes the same save-or-wait path as the window's close box.
    close();
}
