#include "mainform.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QShowEvent>
#include <QToolBar>
#include <QVBoxLayout>

#include "link/marvoibus.h"
#include "progressform.h"
#include "session/servicesessions.h"
#include "session/sessions.h"
#include "status.h"

namespace {

QAction *MenuItem(QMenu *menu, const char *name, const char *caption) {
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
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

TMainForm::~TMainForm() {
    Sessions.reset();  // the sessions use the link (a child, freed after this body): they go first
}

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

    const std::pair<QAction *, void (TMainForm::*)()> bindings[] = {
        {NewItem, &TMainForm::NewItemClick},
        {OpenItem, &TMainForm::OpenItemClick},
        {SaveItem, &TMainForm::SaveItemClick},
        {SaveasItem, &TMainForm::SaveasItemClick},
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
        {mniLoadSDData1, &TMainForm::mniLoadSDData1Click},
        {mniHeadLogo1, &TMainForm::mniHeadLogo1Click},
        {mniLogo1, &TMainForm::mniLogo1Click},
        {PrintItem, &TMainForm::PrintItemClick},
        {FontItem, &TMainForm::FontItemClick},
        {HotKey1, &TMainForm::HotKey1Click},
        {ExitItem, &TMainForm::ExitItemClick},
        {CommsetItem, &TMainForm::CommsetItemClick},
        {DetectportItem, &TMainForm::DetectportItemClick},
        {TestItem, &TMainForm::TestItemClick},
        {DownloadItem, &TMainForm::DownloadItemClick},
        {UploadItem, &TMainForm::UploadItemClick},
        {UploadRPItem, &TMainForm::UploadRPItemClick},
        {RestoreBackupItem, &TMainForm::RestoreBackupItemClick},
        {AboutItem, &TMainForm::AboutItemClick},
    };
    for (const auto &[action, handler] : bindings)
        connect(action, &QAction::triggered, this, handler);
}

void TMainForm::CreateToolbar() {
    // It stands on the top bar with the model label (CreateTopDock).
    MainToolbar = new QToolBar(this);
    MainToolbar->setObjectName("Main");
    MainToolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    MainToolbar->setMovable(false);
    auto button = [this](const char *name, const char *caption, const char *hint,
                         void (TMainForm::*handler)()) {
        QAction *a = MainToolbar->addAction(caption);
        a->setIconText(caption);  // keeps "Recycling..." whole on its button
        a->setObjectName(name);
        a->setToolTip(hint ? QString(hint) : QString());
        if (handler) connect(a, &QAction::triggered, this, handler);
        return a;
    };
    TestBtn = button("TestBtn", "START", "Test", &TMainForm::TestItemClick);
    ToolbarButton9710 = button("ToolbarButton9710", "Detect", "Communication setting",
                               &TMainForm::DetectportItemClick);
    CommBtn = button("CommBtn", "COM", "Communication setting", &TMainForm::CommsetItemClick);
    NewBtn = button("NewBtn", "New", "New", &TMainForm::NewItemClick);
    OpenBtn = button("OpenBtn", "Open", "Open", &TMainForm::OpenItemClick);
    SaveBtn = button("SaveBtn", "Save", "Save", &TMainForm::SaveItemClick);
    PreferencesBtn =
        button("PreferencesBtn", "Parameter", "Preferences", &TMainForm::ParameterItemClick);
    ToolbarButton971 = button("ToolbarButton971", "Header", "Header", &TMainForm::Message1Click);
    ToolbarButton972 = button("ToolbarButton972", "Vat Rate", "Vat Rate", &TMainForm::axRate1Click);
    ToolbarButton975 =
        button("ToolbarButton975", "Service", nullptr, &TMainForm::ToolbarButton975Click);
    ToolbarButton973 =
        button("ToolbarButton973", "Fast", "FastButton Set", &TMainForm::HotKey1Click);
    ToolbarButton974 =
        button("ToolbarButton974", "Recycling...", "Recycling", &TMainForm::RecyItemClick);
    ToolbarButton979 = button("ToolbarButton979", "Tariff", nullptr, &TMainForm::mniariff1Click);
    ToolbarButton978 = button("ToolbarButton978", "CARS", nullptr, &TMainForm::mniCARS1Click);
    ToolbarButton976 =
        button("ToolbarButton976", "Drivers", nullptr, &TMainForm::mniDriverMessage1Click);
    ToolbarButton977 =
        button("ToolbarButton977", "Discount", nullptr, &TMainForm::SetDiscount1Click);
    ToolbarSep975 = MainToolbar->addSeparator();
    ToolbarSep975->setObjectName("ToolbarSep975");
    DownLoadBtn = button("DownLoadBtn", "Down", "Download data", &TMainForm::DownloadItemClick);
    UploadBtn = button("UploadBtn", "Upload", "Upload data", &TMainForm::UploadItemClick);
    ExitBtn = button("ExitBtn", "Exit", "Exit", &TMainForm::ExitItemClick);
    ReportBtn = button("ReportBtn", "Upload report", nullptr, nullptr);
    for (QAction *hidden : {ReportBtn, ToolbarButton979, ToolbarButton978, ToolbarButton976,
                            ToolbarButton977, ToolbarSep975})
        hidden->setVisible(false);
}

void TMainForm::FormCreate() {
    MarvoIBusComm = new TMarvoIBusComm(this);
    CreateSessionForms();
    InitGrids();
    State.LoadCommSettings();
    CreateServiceCommands();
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

void TMainForm::ExitItemClick() {
    close();
}
