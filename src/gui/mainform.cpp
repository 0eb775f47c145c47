#include "mainform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>

#include "items/itemgrid.h"
#include "progressform.h"
#include "status.h"

namespace {

QAction *MenuItem(QMenu *menu, const char *name, const char *caption) {
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
}

template <class Receiver, class Handler>
void Bind(QAction *action, Receiver *receiver, Handler handler) {
    QObject::connect(action, &QAction::triggered, receiver, handler);
}

}  // namespace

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
    Status1 = new TStatus(central);
    column->addWidget(Status1);
    setCentralWidget(central);

    ProgressFormOwner = std::make_unique<TProgressForm>(this);
    ProgressForm = ProgressFormOwner.get();
    CreateSettingsForms();
    resize(1000, 680);
    FormCreate();
    CreatePresentation();
}

// The session controller goes first (the last member), the progress window
// after it, the document and the windows with the children.
TMainForm::~TMainForm() = default;

void TMainForm::CreateMenus() {
    FileMenu = menuBar()->addMenu("&File");
    FileMenu->setObjectName("FileMenu");
    NewItem = MenuItem(FileMenu, "NewItem", "&New");
    OpenItem = MenuItem(FileMenu, "OpenItem", "&Open...");
    OpenItem->setShortcut(Qt::Key_F3);
    SaveItem = MenuItem(FileMenu, "SaveItem", "&Save");
    SaveItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    SaveasItem = MenuItem(FileMenu, "SaveasItem", "Save &as...");
    ReportSaveAs1 = MenuItem(FileMenu, "ReportSaveAs1", "Report Save As...");
    CreateCsvMenus();
    RecyItem = MenuItem(FileMenu, "RecyItem", "Recycling...");
    ParameterItem = MenuItem(FileMenu, "ParameterItem", "Parameter...");
    mniServiceInfo = MenuItem(FileMenu, "mniServiceInfo", "Service Info");
    axRate1 = MenuItem(FileMenu, "axRate1", "VAT Rate...");
    Message1 = MenuItem(FileMenu, "Message1", "Header...");
    mniariff1 = MenuItem(FileMenu, "mniariff1", "Tariff");
    mniCARS1 = MenuItem(FileMenu, "mniCARS1", "CARS");
    SetDiscount1 = MenuItem(FileMenu, "SetDiscount1", "Set Discount...");
    mniDriverMessage1 = MenuItem(FileMenu, "mniDriverMessage1", "Driver Message...");
    mniLoadSDData1 = MenuItem(FileMenu, "mniLoadSDData1", "Load SD Data");
    N15 = FileMenu->addSeparator();
    N15->setObjectName("N15");
    N15->setVisible(false);
    mniHeadLogo1 = MenuItem(FileMenu, "mniHeadLogo1", "Head Logo");
    mniHeadLogo1->setVisible(false);
    mniLogo1 = MenuItem(FileMenu, "mniLogo1", "Tail Logo");
    mniLogo1->setVisible(false);
    PrintItem = MenuItem(FileMenu, "PrintItem", "Print...");
    FontItem = MenuItem(FileMenu, "FontItem", "Font...");
    HotKey1 = MenuItem(FileMenu, "HotKey1", "Fast sale buttons...");
    ExitItem = MenuItem(FileMenu, "ExitItem", "E&xit");

    CreateEditMenu();

    CommMenu = menuBar()->addMenu("&Communication");
    CommMenu->setObjectName("CommMenu");
    CommsetItem = MenuItem(CommMenu, "CommsetItem", "&Setting...");
    DetectportItem = MenuItem(CommMenu, "DetectportItem", "&Detect port...");
    TestItem = MenuItem(CommMenu, "TestItem", "Test");
    DownloadItem = MenuItem(CommMenu, "DownloadItem", "Download data...");
    DownloadItem->setShortcut(Qt::Key_F9);
    UploadItem = MenuItem(CommMenu, "UploadItem", "Upload data...");
    UploadItem->setShortcut(Qt::Key_F6);
    UploadRPItem = MenuItem(CommMenu, "UploadRPItem", "Upload PLU Report");
    UploadRPItem->setShortcut(Qt::Key_F7);
    RestoreBackupItem = MenuItem(CommMenu, "RestoreBackupItem", "Restore backup...");

    HelpMenu = menuBar()->addMenu("&Help");
    HelpMenu->setObjectName("HelpMenu");
    AboutItem = MenuItem(HelpMenu, "AboutItem", "&About...");
}

void TMainForm::CreateCsvMenus() {
    ImportCsvMenu = FileMenu->addMenu("Import CSV");
    ImportCsvMenu->setObjectName("ImportCsvMenu");
    ImportCsvPLU = ImportCsvMenu->addAction("PLU table...");
    ImportCsvPLU->setObjectName("ImportCsvPLU");
    ImportCsvDept = ImportCsvMenu->addAction("Department table...");
    ImportCsvDept->setObjectName("ImportCsvDept");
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
    auto button = [this](const char *name, const char *caption, const char *hint) {
        QAction *a = MainToolbar->addAction(caption);
        a->setIconText(caption);  // keeps "Recycling..." whole on its button
        a->setObjectName(name);
        a->setToolTip(hint ? QString(hint) : QString());
        return a;
    };
    TestBtn = button("TestBtn", "START", "Test");
    ToolbarButton9710 = button("ToolbarButton9710", "Detect", "Communication setting");
    CommBtn = button("CommBtn", "COM", "Communication setting");
    NewBtn = button("NewBtn", "New", "New");
    OpenBtn = button("OpenBtn", "Open", "Open");
    SaveBtn = button("SaveBtn", "Save", "Save");
    PreferencesBtn = button("PreferencesBtn", "Parameter", "Preferences");
    ToolbarButton971 = button("ToolbarButton971", "Header", "Header");
    ToolbarButton972 = button("ToolbarButton972", "Vat Rate", "Vat Rate");
    ToolbarButton975 = button("ToolbarButton975", "Service", nullptr);
    ToolbarButton973 = button("ToolbarButton973", "Fast", "FastButton Set");
    ToolbarButton974 = button("ToolbarButton974", "Recycling...", "Recycling");
    ToolbarButton979 = button("ToolbarButton979", "Tariff", nullptr);
    ToolbarButton978 = button("ToolbarButton978", "CARS", nullptr);
    ToolbarButton976 = button("ToolbarButton976", "Drivers", nullptr);
    ToolbarButton977 = button("ToolbarButton977", "Discount", nullptr);
    ToolbarSep975 = MainToolbar->addSeparator();
    ToolbarSep975->setObjectName("ToolbarSep975");
    DownLoadBtn = button("DownLoadBtn", "Down", "Download data");
    UploadBtn = button("UploadBtn", "Upload", "Upload data");
    ExitBtn = button("ExitBtn", "Exit", "Exit");
    ReportBtn = button("ReportBtn", "Upload report", nullptr);
    for (QAction *hidden : {ReportBtn, ToolbarButton979, ToolbarButton978, ToolbarButton976,
                            ToolbarButton977, ToolbarSep975})
        hidden->setVisible(false);
}

void TMainForm::FormCreate() {
    DocumentCtl = new TDocumentController(
        State, this, *ProgressForm,
        {[this] { return CheckActiveGrid(); }, [this] { return CheckBothGrids(); },
         [this] { CloseGridEditors(); }});
    SessionCtl = std::make_unique<TSessionController>(State, *DocumentCtl, *ProgressForm, this,
                                                      [this](QWidget *w) { Translate(w); });
    SessionCtl->ConnectEditors(ServiceInfo, frm_TariffTaxMsg, frmCarMsg);
    InitGrids();
    State.LoadCommSettings();
    CreateServiceCommands();
    WireCommands();
}

// The menu items and buttons to their handlers: the window's own, the
// document's and the sessions'; and what the controllers report to the window.
void TMainForm::WireCommands() {
    const std::pair<QAction *, void (TMainForm::*)()> own[] = {
        {ReportSaveAs1, &TMainForm::ReportSaveAs1Click},
        {RecyItem, &TMainForm::RecyItemClick},
        {ParameterItem, &TMainForm::ParameterItemClick},
        {mniServiceInfo, &TMainForm::mniServiceInfoClick},
        {axRate1, &TMainForm::axRate1Click},
        {Message1, &TMainForm::Message1Click},
        {mniariff1, &TMainForm::mniariff1Click},
        {mniCARS1, &TMainForm::mniCARS1Click},
        {SetDiscount1, &TMainForm::SetDiscount1Click},
        {mniDriverMessage1, &TMainForm::mniDriverMessage1Click},
        {PrintItem, &TMainForm::PrintItemClick},
        {FontItem, &TMainForm::FontItemClick},
        {HotKey1, &TMainForm::HotKey1Click},
        {ExitItem, &TMainForm::ExitItemClick},
        {CommsetItem, &TMainForm::CommsetItemClick},
        {AboutItem, &TMainForm::AboutItemClick},
        {CommBtn, &TMainForm::CommsetItemClick},
        {PreferencesBtn, &TMainForm::ParameterItemClick},
        {ToolbarButton971, &TMainForm::Message1Click},
        {ToolbarButton972, &TMainForm::axRate1Click},
        {ToolbarButton975, &TMainForm::ToolbarButton975Click},
        {ToolbarButton973, &TMainForm::HotKey1Click},
        {ToolbarButton974, &TMainForm::RecyItemClick},
        {ToolbarButton979, &TMainForm::mniariff1Click},
        {ToolbarButton978, &TMainForm::mniCARS1Click},
        {ToolbarButton976, &TMainForm::mniDriverMessage1Click},
        {ToolbarButton977, &TMainForm::SetDiscount1Click},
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
    for (const auto &[action, handler] : documents) Bind(action, document, handler);
    Bind(ImportCsvPLU, document, [document] { document->ImportCsvFile(TTableKind::PLU); });
    Bind(ImportCsvDept, document, [document] { document->ImportCsvFile(TTableKind::Dept); });
    Bind(ExportCsvPLU, document, [document] { document->ExportCsvFile(TTableKind::PLU); });
    Bind(ExportCsvDept, document, [document] { document->ExportCsvFile(TTableKind::Dept); });
    Bind(UndoItem, document, [document] { document->UndoRedo(true); });
    Bind(RedoItem, document, [document] { document->UndoRedo(false); });
    connect(&document->UndoSteps(), &QUndoStack::canUndoChanged, UndoItem, &QAction::setEnabled);
    connect(&document->UndoSteps(), &QUndoStack::canRedoChanged, RedoItem, &QAction::setEnabled);
    connect(document, &TDocumentController::CaptionChanged, this, &TMainForm::UpdateCaption);

    TSessionController *sessions = SessionCtl.get();
    const std::pair<QAction *, void (TSessionController::*)()> sessionCommands[] = {
        {mniLoadSDData1, &TSessionController::mniLoadSDData1Click},
        {mniHeadLogo1, &TSessionController::mniHeadLogo1Click},
        {mniLogo1, &TSessionController::mniLogo1Click},
        {DetectportItem, &TSessionController::DetectportItemClick},
        {TestItem, &TSessionController::TestItemClick},
        {DownloadItem, &TSessionController::DownloadItemClick},
        {UploadItem, &TSessionController::UploadItemClick},
        {UploadRPItem, &TSessionController::UploadRPItemClick},
        {RestoreBackupItem, &TSessionController::RestoreBackupItemClick},
        {TestBtn, &TSessionController::TestItemClick},
        {ToolbarButton9710, &TSessionController::DetectportItemClick},
        {DownLoadBtn, &TSessionController::DownloadItemClick},
        {UploadBtn, &TSessionController::UploadItemClick},
    };
    for (const auto &[action, handler] : sessionCommands) Bind(action, sessions, handler);
    connect(sessions, &TSessionController::StatusLine, Status1, &TStatus::SetCaption);
    connect(sessions, &TSessionController::ModelFound, this, &TMainForm::ApplyModel);
    connect(sessions, &TSessionController::RegisterFound, this, [this] { LockCommands(true); });
    connect(sessions, &TSessionController::ReportRead, RptEd, &QPlainTextEdit::setPlainText);
}

void TMainForm::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (!Shown && !event->spontaneous()) {
        Shown = true;
        FormShow();
    }
}

void TMainForm::ApplyModel() {
    const QString title = State.ApplyModel();
    const int modelNo = State.Model.ModelNo;
    ClerkLBL1->setText(State.Texts.ModelNames.value(modelNo));
    UpdateCaption();
    QApplication::setApplicationDisplayName(QString());
    QApplication::setApplicationName(title);

    RecyItem->setVisible(State.Model.CurrentModel.HasRecycling);
    State.Texts.PLU.Limits[pcName] = State.Model.NameWidth;
    State.Texts.Dept.Limits[dcName] = State.Model.NameWidth;
    ApplyModelToGrids();

    const TModelMenus menus = ModelMenus(modelNo);
    for (QAction *a : {N15, mniHeadLogo1, mniLogo1}) a->setVisible(menus.Logos);
    mniLoadSDData1->setVisible(menus.LoadSDData);
    for (QAction *a : {RecyItem, HotKey1, UploadRPItem}) a->setVisible(menus.Recycling);
    for (QAction *a : {mniariff1, SetDiscount1, mniDriverMessage1}) a->setVisible(menus.Tariff);
}

void TMainForm::UpdateCaption() {
    setWindowTitle(DocumentCtl->Caption());
}

TItemGrid *TMainForm::Grid(TTableKind kind) const {
    return kind == TTableKind::PLU ? PLUGrid : DeptmentGrid;
}

void TMainForm::closeEvent(QCloseEvent *event) {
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
    close();
}
