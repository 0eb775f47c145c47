// The main window's presentation: what its first show does, the language
// file, the lock that holds until a Test has found the register, the layout
// rule by the screen width, the grid font command and the About box.
#include <QApplication>
#include <QBoxLayout>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QToolBar>
#include <QTranslator>

#include "about/aboutbox.h"
#include "fastkeys/fastsalebuttonsfrm.h"
#include "fastkeys/fastsalebuttonsfrm_ej.h"
#include "items/itemgrid.h"
#include "items/pricelistdlg.h"
#include "lang/languageapplier.h"
#include "lang/languagechoice.h"
#include "lang/languagefile.h"
#include "lang/languagetexts.h"
#include "link/commdlg.h"
#include "logo/logo.h"
#include "mainform.h"
#include "model/model.h"
#include "progressform.h"
#include "session/backupdlg.h"
#include "session/registercopy.h"
#include "settings/appsettings.h"
#include "settings/inifile.h"
#include "settings/logopreviewdlg.h"
#include "settings/registertablefrms.h"
#include "status.h"

namespace {

// While the commands are locked, the shortcuts of the locked menus' items
// (F3, Ctrl+S, F9, F6, F7) do nothing, as their menus do.
class TLockedShortcuts : public QObject {
  public:
    explicit TLockedShortcuts(TMainForm *form) : QObject(form), Form(form) {}
    bool eventFilter(QObject *, QEvent *event) override {
        return event->type() == QEvent::Shortcut && Form->CommandsLocked();
    }

  private:
    TMainForm *Form;
};

void ForEachItem(QMenu *menu, const std::function<void(QAction *)> &f) {
    for (QAction *a : menu->actions()) {
        f(a);
        if (a->menu()) ForEachItem(a->menu(), f);
    }
}

// The pictures at the right end of the top bar: a register's keys and the
// program's name.
QPixmap KeysPicture() {
    QPixmap pixmap(44, 28);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(0, 0, 128));
    p.setBrush(QColor(200, 210, 230));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 5; ++col) p.drawRect(2 + col * 8, 2 + row * 8, 6, 6);
    return pixmap;
}

QPixmap NamePicture(const QFont &base) {
    QFont font = base;
    font.setItalic(true);
    font.setBold(true);
    font.setPointSize(base.pointSize() + 3);
    const QString name = QStringLiteral("Veltrano");
    QPixmap pixmap(QFontMetrics(font).horizontalAdvance(name) + 8, 28);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setFont(font);
    p.setPen(QColor(0, 0, 128));
    p.drawText(pixmap.rect(), Qt::AlignCenter, name);
    return pixmap;
}

}  // namespace

int ToolbarCaptionWidth(const QWidget *button, const QAction *action) {
    return button->fontMetrics().horizontalAdvance(action->iconText()) + 10;
}

void TMainForm::CreateTopDock(QBoxLayout *column) {
    TopDock = new QWidget(column->parentWidget());
    TopDock->setObjectName("TopDock");
    MainToolbar->setParent(TopDock);
    ModelLabel = new QLabel(TopDock);
    ModelLabel->setObjectName("ClerkLBL1");
    QFont big = ModelLabel->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 2);
    ModelLabel->setFont(big);
    MarkFilledText(ModelLabel);  // the model's display name
    MarkFilledText(this);        // the caption is the model's title
    Image1 = new QLabel(TopDock);
    Image1->setObjectName("Image1");
    Image1->setPixmap(KeysPicture());
    Image1->setFixedSize(Image1->pixmap().size());
    Image2 = new QLabel(TopDock);
    Image2->setObjectName("Image2");
    Image2->setPixmap(NamePicture(font()));
    Image2->setFixedSize(Image2->pixmap().size());
    TopDock->setFixedHeight(std::max(MainToolbar->sizeHint().height(), 30));
    MainToolbar->setGeometry(0, 0, MainToolbar->sizeHint().width(), TopDock->height());
    column->addWidget(TopDock);
}

void TMainForm::CreatePresentation() {
    AboutBox = new TAboutBox(State, this);
    // Until the first show locks them the commands are usable, as the
    // designed window has them.
    auto *filter = new TLockedShortcuts(this);
    for (QMenu *menu : {FileMenu, CommMenu})
        ForEachItem(menu, [filter](QAction *a) { a->installEventFilter(filter); });
    // Exit's Ctrl+Q ends the program while the File menu is locked too, as
    // the toolbar's "Exit" does.
    LockedExitKey = new QShortcut(ExitItem->shortcut(), this);
    LockedExitKey->setObjectName("LockedExitKey");
    LockedExitKey->setEnabled(false);
    connect(LockedExitKey, &QShortcut::activated, this, &TMainForm::ExitItemClick);
    TopDock->installEventFilter(this);
    WindowPrompts.AskFont = [this](QFont &font) {
        QFontDialog dialog(font, this);
        dialog.setObjectName("FontDialog1");
        Translate(&dialog);
        if (dialog.exec() != QDialog::Accepted) return false;
        font = dialog.selectedFont();
        return true;
    };
}

void TMainForm::FormShow() {
    // 1. The language file, 2. the model.
    ApplyLanguage();
    ApplyRegisterChoice();
    ApplyModel();
    // 3. The grids' font, their rows and columns fitted to it; the report
    // view shows its columns of figures in a fixed-pitch font.
    SetGridFont(QFont("Verdana", 10));
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(10);
    ReportView->setFont(fixed);
    // 4. The screen. On a wide one the window opens wide enough for its top
    // bar and both grids.
    if (const QScreen *s = screen()) {
        ScreenWidth = s->geometry().width();
        ScreenHeight = s->geometry().height();
        const int needed = MainToolbar->sizeHint().width() + 10 + ModelLabel->sizeHint().width() +
                           Image1->width() + Image2->width() + 24;
        const QRect room = s->availableGeometry();
        // As tall as most of the screen: the rows of the PLU grid are what
        // the operator works in.
        const int tall = std::max(height(), std::min(room.height() * 9 / 10, 960));
        if (ScreenWidth >= 1280) {
            // Wide enough for the top bar and every column of the PLU grid.
            const int grid = PLUGrid->ColumnsWidth() + 8;
            resize(std::min(std::max({width(), needed, grid, 1240}), room.width()), tall);
        } else {
            resize(width(), tall);
        }
    }
    ArrangeGrids();
    if (!LanguageCode.isEmpty()) StatusLine->DateLocale = QLocale(LanguageCode);
    // 5. The buttons whose commands are in the File menu stay hidden.
    for (QAction *a : {TariffBtn, CarsBtn, DiscountBtn, DriversBtn, ToolbarSeparator})
        a->setVisible(false);
    for (QAction *a : {FastKeysBtn, RecyclingBtn}) a->setVisible(true);
    // 6. Locked until a Test finds the register; 7. the layout.
    LockCommands(false);
    FormResize();
}

void TMainForm::ApplyLanguage() {
    const TIniFile ini(State.SettingsPath());
    const QFileInfo program(ProgramFile.isEmpty() ? QCoreApplication::applicationFilePath()
                                                  : ProgramFile);
    // The program folder, the program file's folder, and where an
    // installation keeps the translations.
    const QString bin = program.absolutePath();
    const QStringList dirs{State.ProgramDir, bin, bin + "/../share/veltrano/lang"};
    const TLanguageChoice choice = ChooseLanguageFile(
        dirs, program.completeBaseName(),
        ini.ReadString(appkeys::Other, appkeys::Language, QString()), QLocale::system().name());
    auto file = std::make_shared<TLanguageFile>(TLanguageFile::Load(choice.Path));
    Language = file;
    LanguageCode = file->Read(LanguageSection, "Code", choice.Code).trimmed();
    // The standard dialogs (files, fonts, message box buttons) in the same
    // language, from Qt's own translations.
    if (!LanguageCode.isEmpty() && LanguageCode.compare("en", Qt::CaseInsensitive) != 0) {
        const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        const QLocale locale(LanguageCode);
        QTranslator **translators[] = {&QtTranslator, &QtSerialTranslator};
        const char *catalogs[] = {"qtbase", "qtserialport"};
        for (int i = 0; i < 2; ++i) {
            auto *t = new QTranslator(this);
            if (t->load(locale, catalogs[i], "_", dir)) {
                QCoreApplication::installTranslator(t);
                *translators[i] = t;
            } else {
                delete t;
            }
        }
    }
    ApplySharedTexts(*file, State.Texts);
    for (QWidget *w : Windows(false)) ApplyWindowTexts(w, *file);
    for (TItemGrid *grid : {PLUGrid, DeptGrid}) grid->TitlesChanged();
    if (TariffEditor) TariffEditor->RefreshTitles();
    if (CarsEditor) CarsEditor->RefreshTitles();
}

void TMainForm::Translate(QWidget *window) {
    if (Language) ApplyWindowTexts(window, *Language);
}

QList<QWidget *> TMainForm::Windows(bool onDemand) {
    if (onDemand) {
        CommDialog();
        RegistersDialog();
        SessionCtl->DetectDialog();
        FastKeyEditor();
        FastKeyEditorEJ();
        PriceChangeDialog();
        ParameterDialog();
        DiscountDialog();
        DriverMessageDialog();
        TariffDialog();
        CarsDialog();
    }
    QList<QWidget *> windows{this, ProgressForm};
    for (QDialog *d : findChildren<QDialog *>())
        if (d->isWindow() && !d->objectName().isEmpty() && !windows.contains(d)) windows << d;
    return windows;
}

TCommDlg *TMainForm::CommDialog() {
    if (!CommDlg) {
        CommDlg = new TCommDlg(State, this);
        Translate(CommDlg);
    }
    return CommDlg;
}

TFastKeyEditor *TMainForm::FastKeyEditor() {
    if (!FastSaleButtonsfrm) {
        FastSaleButtonsfrm = new TFastKeyEditor(State, this);
        Translate(FastSaleButtonsfrm);
    }
    return FastSaleButtonsfrm;
}

TJournalFastKeyEditor *TMainForm::FastKeyEditorEJ() {
    if (!FastSaleButtonsfrm_EJ) {
        FastSaleButtonsfrm_EJ = new TJournalFastKeyEditor(State, this);
        Translate(FastSaleButtonsfrm_EJ);
    }
    return FastSaleButtonsfrm_EJ;
}

QStringList TMainForm::LanguageTemplate() {
    QStringList lines{
        "; Veltrano language file: every text the program shows, in English.",
        "; Save the translation beside the program as veltrano.LNG (or veltrano.<code>.LNG),",
        "; in Windows-1250 or UTF-8. A missing key keeps the English text.",
        QString(),
        QString("[%1]").arg(LanguageSection),
        "Code=",
        QString()};
    for (QWidget *w : Windows(true)) lines << WindowTemplate(w) << QString();
    lines << WindowTemplate(SessionCtl->MakeBackupDlg({}).get()) << QString();
    {
        TPriceListDlg priceList(State.Tables, this);
        lines << WindowTemplate(&priceList) << QString();
    }
    QByteArray record;
    TLogoProblem problem;
    QImage sample(8, 8, QImage::Format_Mono);
    sample.fill(1);
    LogoFromImage(sample, record, problem);
    lines << WindowTemplate(SessionCtl->MakeLogoPreview(record, QString()).get()) << QString();
    lines << SharedTextsTemplate(State.Texts);
    return lines;
}

void TMainForm::LockCommands(bool unlock) {
    if (LockedExitKey) LockedExitKey->setEnabled(!unlock);
    if (!unlock) {
        MenusLocked = true;
        for (QMenu *menu : {FileMenu, CommMenu}) menu->menuAction()->setEnabled(false);
        for (QAction *a :
             {NewBtn, OpenBtn, SaveBtn, HeaderBtn, VatRateBtn, TariffBtn, CarsBtn, DiscountBtn,
              DriversBtn, ServiceBtn, FastKeysBtn, RecyclingBtn, DownLoadBtn, UploadBtn})
            a->setEnabled(false);
        return;
    }
    MenusLocked = false;
    for (QMenu *menu : {FileMenu, CommMenu}) menu->menuAction()->setEnabled(true);
    for (QAction *a :
         {NewBtn, OpenBtn, SaveBtn, HeaderBtn, VatRateBtn, ServiceBtn, DownLoadBtn, UploadBtn})
        a->setEnabled(true);
    // The tariff, car, driver and discount buttons, and the fast sale buttons
    // and recycling table, for the models that offer those commands.
    const TModelMenus menus = ModelMenus(State.Model.ModelNo);
    if (menus.Tariff)
        for (QAction *a : {TariffBtn, CarsBtn, DiscountBtn, DriversBtn}) a->setEnabled(true);
    if (menus.Recycling)
        for (QAction *a : {FastKeysBtn, RecyclingBtn}) a->setEnabled(true);
}

void TMainForm::SetLayoutScreenWidth(int width) {
    ScreenWidth = width;
    FormResize();
}

void TMainForm::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    FormResize();
    ArrangeGrids();
}

void TMainForm::FormResize() {
    if (!Shown || ScreenWidth <= 0 || !TopDock) return;
    const bool wide = ScreenWidth >= 1280;
    const QAction *layoutList[] = {NewBtn,     OpenBtn,     PreferencesBtn, ReportBtn,
                                   SaveBtn,    TestBtn,     HeaderBtn,      VatRateBtn,
                                   ServiceBtn, FastKeysBtn, RecyclingBtn,   UploadBtn,
                                   CommBtn,    DownLoadBtn, ExitBtn};
    for (const QAction *a : layoutList) {
        if (!wide && a == ExitBtn) continue;  // keeps its width
        QWidget *button = MainToolbar->widgetForAction(const_cast<QAction *>(a));
        if (!button) continue;
        // A caption wider than the button gets the room it needs.
        button->setFixedWidth(std::max(wide ? 50 : 40, ToolbarCaptionWidth(button, a)));
    }
    const int toolbarWidth = MainToolbar->sizeHint().width();
    MainToolbar->setGeometry(0, 0, toolbarWidth, TopDock->height());
    ModelLabel->adjustSize();
    ModelLabel->move(toolbarWidth + (wide ? 10 : 2),
                     (TopDock->height() - ModelLabel->height()) / 2);
    const int w = TopDock->width(), w1 = Image1->width(), w2 = Image2->width();
    Image2->move(wide ? w - w2 : w - w2 + 6, (TopDock->height() - Image2->height()) / 2);
    Image1->move(wide ? w - w2 - w1 + 10 : w - w2 - w1 + 25,
                 (TopDock->height() - Image1->height()) / 2);
    // Pictures that would cover the model's name stay away.
    const bool room = Image1->x() >= ModelLabel->geometry().right() + 8;
    Image1->setVisible(room);
    Image2->setVisible(room);
    if (!wide && width() != ScreenWidth) resize(ScreenWidth, height());
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == TopDock && event->type() == QEvent::Resize) FormResize();
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::SetGridFont(const QFont &font) {
    for (TItemGrid *grid : {PLUGrid, DeptGrid}) {
        QPalette palette = grid->palette();
        palette.setColor(QPalette::Text, Qt::blue);
        grid->setPalette(palette);
        grid->FitToFont(font);
    }
    ReportView->setFont(font);
    ArrangeGrids();
}

void TMainForm::FontItemClick() {
    QFont font = PLUGrid->font();
    if (WindowPrompts.AskFont && WindowPrompts.AskFont(font)) SetGridFont(font);
}

void TMainForm::AboutItemClick() {
    AboutBox->Execute();
}
