#include "mainform.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QShowEvent>
#include <QToolBar>
#include <QVBoxLayout>

#include "link/linkengine.h"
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
    StatusLine = new TStatus(central);
    column->addWidget(StatusLine);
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
    ReportSaveAsItem = MenuItem(FileMenu, "ReportSaveAs1", "Report Save As...");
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
        {LoadSDDataItem, &TMainForm::LoadSDDataItemClick},
        {HeadLogoItem, &TMainForm::HeadLogoItemClick},
        {TailLogoItem, &TMainForm::TailLogoItemClick},
        {PrintItem, &TMainForm::PrintItemClick},
        {FontItem, &TMainForm::FontItemClick},
        {FastKeysItem, &TMainForm::FastKeysItemClick},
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
    DetectBtn = button("ToolbarButton9710", "Detect", "Communication setting",
                       &TMainForm::DetectportItemClick);
    CommBtn = button("CommBtn", "COM", "Communication setting", &TMainForm::CommsetItemClick);
    NewBtn = button("NewBtn", "New", "New", &TMainForm::NewItemClick);
    OpenBtn = button("OpenBtn", "Open", "Open", &TMainForm::OpenItemClick);
    SaveBtn = button("SaveBtn", "Save", "Save", &TMainForm::SaveItemClick);
    PreferencesBtn =
        button("PreferencesBtn", "Parameter", "Preferences", &TMainForm::ParameterItemClick);
    HeaderBtn = button("ToolbarButton971", "Header", "Header", &TMainForm::HeaderItemClick);
    VatRateBtn = button("ToolbarButton972", "Vat Rate", "Vat Rate", &TMainForm::VatRateItemClick);
    ServiceBtn = button("ToolbarButton975", "Service", nullptr, &TMainForm::ServiceBtnClick);
    FastKeysBtn =
        button("ToolbarButton973", "Fast", "FastButton Set", &TMainForm::FastKeysItemClick);
    RecyclingBtn =
        button("ToolbarButton974", "Recycling...", "Recycling", &TMainForm::RecyItemClick);
    TariffBtn = button("ToolbarButton979", "Tariff", nullptr, &TMainForm::TariffItemClick);
    CarsBtn = button("ToolbarButton978", "CARS", nullptr, &TMainForm::CarsItemClick);
    DriversBtn = button("ToolbarButton976", "Drivers", nullptr, &TMainForm::DriverMessageItemClick);
    DiscountBtn = button("ToolbarButton977", "Discount", nullptr, &TMainForm::DiscountItemClick);
    ToolbarSeparator = MainToolbar->addSeparator();
    ToolbarSeparator->setObjectName("ToolbarSep975");
    DownLoadBtn = button("DownLoadBtn", "Down", "Download data", &TMainForm::DownloadItemClick);
    UploadBtn = button("UploadBtn", "Upload", "Upload data", &TMainForm::UploadItemClick);
    ExitBtn = button("ExitBtn", "Exit", "Exit", &TMainForm::ExitItemClick);
    ReportBtn = button("ReportBtn", "Upload report", nullptr, nullptr);
    for (QAction *hidden :
         {ReportBtn, TariffBtn, CarsBtn, DriversBtn, DiscountBtn, ToolbarSeparator})
        hidden->setVisible(false);
}

void TMainForm::FormCreate() {
    Link = new TLinkEngine(this);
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
    ModelLabel->setText(State.Texts.ModelNames.value(modelNo));
    UpdateCaption();
    QApplication::setApplicationDisplayName(QString());
    QApplication::setApplicationName(title);

    RecyItem->setVisible(State.Model.CurrentModel.HasRecycling);
    State.Texts.PLU.Limits[pcName] = State.Model.NameWidth;
    State.Texts.Dept.Limits[dcName] = State.Model.NameWidth;
    ApplyModelToGrids();

    const TModelMenus menus = ModelMenus(modelNo);
    for (QAction *a : {LogoSeparator, HeadLogoItem, TailLogoItem}) a->setVisible(menus.Logos);
    LoadSDDataItem->setVisible(menus.LoadSDData);
    for (QAction *a : {RecyItem, FastKeysItem, UploadRPItem}) a->setVisible(menus.Recycling);
    for (QAction *a : {TariffItem, DiscountItem, DriverMessageItem}) a->setVisible(menus.Tariff);
}

void TMainForm::ExitItemClick() {
    close();
}
