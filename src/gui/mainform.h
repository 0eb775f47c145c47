#pragma once
// The main window: menus, toolbar, the model label, the PLU and department
// grids and the report box, the status bar, the language file and the fonts.
// What its commands do to the item document is the document controller's
// (documentcontroller.h), and what talks to the register is the session
// controller's (sessioncontroller.h); the window wires its actions to them and
// shows what they report. Its own handlers keep the names of the commands
// they serve; each group lives in the source file of its subsystem
// (mainform_items.cpp, mainform_settings.cpp, ...).

#include <QMainWindow>
#include <functional>
#include <memory>

#include "documentcontroller.h"
#include "session/programstate.h"
#include "sessioncontroller.h"

class QAction;
class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QShortcut;
class QSplitter;
class QToolBar;
class QTranslator;
class IOperator;
class TAboutBox;
class TCommDlg;
class TDataDlg;
class TDriverMessageEditor;
class TFastKeyEditor;
class TJournalFastKeyEditor;
class THeaderEditor;
class TItemDialogs;
class TItemGrid;
class TLanguageFile;
class TParameterDlg;
class TPriceChangeDlg;
class TPasswordDlg;
class TProgressForm;
class TRecyForm;
class TRegistersDlg;
class TServiceInfo;
class TStatus;
class TVatRateEditor;
class TDiscountEditor;
class TTariffEditor;
class TCarsEditor;

// The width a toolbar button needs for its caption.
int ToolbarCaptionWidth(const QWidget *button, const QAction *action);

// The window's own questions to the operator that are no message boxes, and
// the viewer it hands files to; tests replace them.
struct TWindowPrompts {
    // The password input box (typed text hidden); returns the answer, empty
    // when cancelled.
    std::function<QString(const QString &caption, const QString &prompt)> AskPassword;
    // The font dialog of "Font..." (false: cancelled).
    std::function<bool(QFont &font)> AskFont;
    // The program file's open dialog (empty: cancelled).
    std::function<QString()> AskProgramFile;
    // Shows a file in the system's viewer; false when it could not.
    std::function<bool(const QString &path)> OpenDocument;
};

class TMainForm : public QMainWindow {
    Q_OBJECT
  public:
    explicit TMainForm(TProgramState &state, QWidget *parent = nullptr);
    ~TMainForm() override;

    // The item document, and the sessions with the register.
    TDocumentController &Document() { return *DocumentCtl; }
    TSessionController &Sessions() { return *SessionCtl; }

    // The progress window: a window of its own without a Qt parent. It
    // disables the main window while it shows, and a child would be disabled
    // with it.
    TProgressForm *Progress() const { return ProgressForm; }
    TStatus *Status() const { return StatusLine; }
    // The PLU grid on the left, the department grid on the right.
    TItemGrid *Grid(TTableKind kind) const;
    // The report box under the grids.
    QPlainTextEdit *ReportBox() const { return ReportView; }
    // Whether the department grid stands under the PLU grid (ArrangeGrids).
    bool GridsStacked() const { return Stacked; }
    // The window's dialog of type T (a settings editor, the recycling dialog,
    // the About box ...); nullptr while a dialog made at first use is not made.
    template <class T>
    T *Dialog() const {
        return findChild<T *>(QString(), Qt::FindDirectChildrenOnly);
    }
    TWindowPrompts &Prompts() { return WindowPrompts; }

    // The window half of applying the current model: caption, model label,
    // grid rows, name limits and the model-dependent menu items.
    void ApplyModel();
    // False locks the commands that need a register found by Test; true
    // unlocks them for the current model (and never disables anything).
    void LockCommands(bool unlock);
    bool CommandsLocked() const { return MenusLocked; }

    // Where the item commands and the grids show their messages (the progress
    // window's message boxes) and ask for files; a test puts recorders here.
    void SetItemSeams(IOperator *messages, TItemDialogs *dialogs);
    // Moves to the next (previous) matching row of the searched grid; false
    // when no row matches.
    bool FindNext(bool backwards);
    // The operator's column widths into SYSTEM.CFG; false when it failed.
    bool SaveColumnWidths();
    // Ctrl+Alt with F3, F4, F6 or F12, whatever has the focus in the window;
    // true when the key was one of them.
    bool HiddenKey(int key, Qt::KeyboardModifiers modifiers);

    // The program file whose name the language file bears; the running
    // program's by default (tests name another before the first show).
    void SetProgramFile(const QString &path) { ProgramFile = path; }
    // The language of the standard dialogs read at the first show ("pl";
    // empty: English).
    const QString &CurrentLanguageCode() const { return LanguageCode; }
    // Gives a window made after the first show the language file's texts.
    void Translate(QWidget *window);
    // Every window of the program: this one, the progress window, the
    // dialogs made at start and, with `onDemand`, the dialogs made at their
    // first use (made now if they are not yet).
    QList<QWidget *> Windows(bool onDemand);
    // Every text a language file can replace, with its current text, as the
    // lines of a language file.
    QStringList LanguageTemplate();

    // The screen width the layout rule reads (recorded at the first show);
    // setting it applies the rule again.
    int LayoutScreenWidth() const { return ScreenWidth; }
    void SetLayoutScreenWidth(int width);

    // The dialogs made at their first use, made (and translated) if not yet.
    TCommDlg *CommDialog();
    TRegistersDlg *RegistersDialog();
    TPriceChangeDlg *PriceChangeDialog();
    TFastKeyEditor *FastKeyEditor();
    TJournalFastKeyEditor *FastKeyEditorEJ();
    // The register settings editors that are made at their first use.
    TParameterDlg *ParameterDialog();
    TDiscountEditor *DiscountDialog();
    TDriverMessageEditor *DriverMessageDialog();
    TTariffEditor *TariffDialog();
    TCarsEditor *CarsDialog();

    // The register the window's sessions talk to: one of the register list
    // by its name, or (empty) the port of the Communication settings. The
    // choice is kept in [Comm] WindowRegister; the status bar shows it.
    void ChooseRegister(const QString &name);
    QMenu *RegisterChoiceMenu() const { return TalkToMenu; }

  public slots:
    void ReportSaveAsItemClick();
    void RecyItemClick();
    void PrintItemClick();

    void ParameterItemClick();
    void ServiceInfoItemClick();
    void VatRateItemClick();
    void HeaderItemClick();
    void TariffItemClick();
    void CarsItemClick();
    void DiscountItemClick();
    void DriverMessageItemClick();
    void ServiceBtnClick();
    void ChangePasswordItemClick();

    void FontItemClick();
    void ChangePricesItemClick();
    void FastKeysItemClick();
    void ExitItemClick();
    void CommsetItemClick();
    void RegistersItemClick();
    void AboutItemClick();

  protected:
    void showEvent(QShowEvent *event) override;
    // During a session: cancels it and closes when it has ended.
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // The top bar's resize re-applies the layout rule.
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    // Construction (mainform.cpp): menus, toolbar, the controllers, and the
    // wiring of the commands to their handlers.
    void CreateMenus();
    void CreateEditMenu();
    void CreateCsvMenus();
    void CreateToolbar();
    void FormCreate();
    void WireCommands();
    void FormShow();
    // The window's caption: model title, item file, "*" while there are
    // unsaved edits.
    void UpdateCaption();

    // Grids and the find bar (mainform_items.cpp, mainform_edit.cpp).
    void InitGrids();
    void InitEditing();
    void ApplyModelToGrids();
    // Both grids side by side when the window shows every column of both;
    // otherwise the PLU grid takes the whole width and the department grid
    // stands under it, beside the report box.
    void ArrangeGrids();
    // When a grid has the focus, checks its current cell.
    bool CheckActiveGrid();
    // Checks the current cell of both grids; the first that fails gets the focus.
    bool CheckBothGrids();
    void CloseGridEditors();
    void ShowFindBar();
    void CloseFindBar();
    void ApplyFilter();
    TItemGrid *ActiveGrid() const;
    TItemGrid *SearchGrid() const;

    // Edit > Change prices... (mainform_prices.cpp).
    void CreatePriceCommand();

    // Settings editors (mainform_settings.cpp).
    void CreateSettingsForms();
    void OpenServiceInfo(const QString &caption, const QString &prompt);

    // The register list and the register the sessions talk to
    // (mainform_link.cpp): the menu items, and the choice of [Comm]
    // WindowRegister applied to the program state, its menu and the status
    // bar.
    void CreateRegisterCommands();
    void ApplyRegisterChoice();

    // Service functions (mainform_service.cpp).
    void CreateServiceCommands();
    void MemoryDump();
    void ProgramDownload();
    void HiddenParameterDownload();

    // Presentation (mainform_presentation.cpp): the top bar, the language
    // file, the layout rule and the grid font.
    void CreatePresentation();
    void CreateTopDock(QBoxLayout *column);
    void ApplyLanguage();
    // The layout rule: button widths, model label and pictures by the screen
    // width recorded at the first show.
    void FormResize();
    // Gives the grids and the report view a font and fits rows and columns to it.
    void SetGridFont(const QFont &font);

    TProgramState &State;

    // File menu
    QMenu *FileMenu;
    QAction *NewItem, *OpenItem, *SaveItem, *SaveasItem, *ReportSaveAsItem, *RecyItem,
        *ParameterItem, *ServiceInfoItem, *VatRateItem, *HeaderItem, *TariffItem, *CarsItem,
        *DiscountItem, *DriverMessageItem, *LoadSDDataItem, *LogoSeparator, *HeadLogoItem,
        *TailLogoItem, *PrintItem, *FontItem, *FastKeysItem, *ExitItem;
    // File > Import table / Export CSV, one item per table; Import price list.
    QMenu *ImportCsvMenu, *ExportCsvMenu;
    QAction *ImportCsvPLU, *ImportCsvDept, *ExportCsvPLU, *ExportCsvDept;
    QAction *ImportPriceList;
    // Edit menu (mainform_edit.cpp): undo and redo of the item tables, copy
    // and paste of cell ranges, and the find bar.
    QMenu *EditMenu;
    QAction *UndoItem, *RedoItem, *CopyItem, *PasteItem, *FindItem;
    QAction *ChangePricesItem = nullptr;
    TPriceChangeDlg *PriceChangeDlg = nullptr;
    QWidget *FindBar = nullptr;
    QLineEdit *FindEdit = nullptr;
    QPushButton *FindNextBtn = nullptr, *FindPrevBtn = nullptr;
    QCheckBox *FilterBox = nullptr;
    bool SearchInDept = false;
    QString NotFoundLine;  // what the status bar says after a find without a match
    // Communication menu
    QMenu *CommMenu;
    QAction *CommsetItem, *DetectportItem, *TestItem, *DownloadItem, *UploadItem, *UploadRPItem,
        *RestoreBackupItem;
    QAction *DownloadRegistersItem;  // Download to registers...
    // Help menu
    QMenu *HelpMenu;
    QAction *AboutItem;

    // Toolbar "Main"
    QToolBar *MainToolbar;
    QAction *TestBtn, *DetectBtn, *CommBtn, *NewBtn, *OpenBtn, *SaveBtn, *PreferencesBtn,
        *HeaderBtn, *VatRateBtn, *ServiceBtn, *FastKeysBtn, *RecyclingBtn, *DownLoadBtn, *UploadBtn,
        *ExitBtn;
    // "Upload report" has no command. "Drivers", "Discount", "CARS" and
    // "Tariff" (their commands are in the File menu) and the separator stay
    // hidden for the whole run.
    QAction *ReportBtn, *DriversBtn, *DiscountBtn, *CarsBtn, *TariffBtn, *ToolbarSeparator;

    QLabel *ModelLabel;                 // the model's display name on the top bar
    QWidget *TopDock;                   // the top bar: toolbar, model label and the pictures
    QLabel *Image1, *Image2;            // the pictures at the top bar's right end
    QBoxLayout *GridPlace;              // where the PLU and department grids stand
    QSplitter *GridSplitter = nullptr;  // between the PLU and the department grid
    QBoxLayout *ReportPlace;            // where the report box stands, under the grids
    // Under the grids: the report box, and the department grid beside it when
    // the window is too narrow for both grids side by side.
    QWidget *BottomRow = nullptr;
    QBoxLayout *BottomPlace = nullptr;
    TStatus *StatusLine;
    // The progress window (owned by ProgressFormOwner).
    TProgressForm *ProgressForm = nullptr;
    std::unique_ptr<TProgressForm> ProgressFormOwner;

    // The item tables: the PLU grid, the department grid, the report box and
    // the recycling dialog (mainform_items.cpp).
    TItemGrid *PLUGrid = nullptr;
    TItemGrid *DeptGrid = nullptr;
    QPlainTextEdit *ReportView = nullptr;
    TRecyForm *RecyForm = nullptr;

    // Register settings editors (mainform_settings.cpp): the VAT rates, the
    // header and the service information made with the window, the others at
    // their first use (their grids and fields are most of what the window
    // would spend at start).
    TParameterDlg *ParameterDlg = nullptr;
    TVatRateEditor *VatRateEditor = nullptr;
    TDiscountEditor *DiscountEditor = nullptr;
    THeaderEditor *HeaderEditor = nullptr;
    TDriverMessageEditor *DriverMessageEditor = nullptr;
    TServiceInfo *ServiceInfo = nullptr;
    TTariffEditor *TariffEditor = nullptr;
    TCarsEditor *CarsEditor = nullptr;
    // The fast sale button editors, one per table layout, made at their first
    // use (mainform_fastkeys.cpp).
    TFastKeyEditor *FastSaleButtonsfrm = nullptr;
    TJournalFastKeyEditor *FastSaleButtonsfrm_EJ = nullptr;
    // The port settings, made at its first use (mainform_link.cpp).
    TCommDlg *CommDlg = nullptr;
    // The register list, made at its first use; the choice of register (the
    // device of the Communication settings' choice, as the front end set it,
    // kept while a register of the list is in use).
    TRegistersDlg *RegistersDlg = nullptr;
    QAction *RegistersItem = nullptr;
    QMenu *TalkToMenu = nullptr;
    QString CommPortDevice;
    bool RegisterInUse = false;
    // Service functions (mainform_service.cpp): the memory dump's range, and
    // the change of the service password and the access code.
    QAction *ChangePasswordItem = nullptr;
    TDataDlg *DataDlg = nullptr;
    TPasswordDlg *PasswordDlg = nullptr;
    TAboutBox *AboutBox = nullptr;
    TWindowPrompts WindowPrompts;

    // The screen's size as recorded at the first show; the layout rule
    // reads the width.
    int ScreenWidth = 0, ScreenHeight = 0;
    QString ProgramFile;
    // The language file read at the first show (empty: English), and the
    // language of the standard dialogs.
    std::shared_ptr<const TLanguageFile> Language;
    QString LanguageCode;
    QTranslator *QtTranslator = nullptr;
    QTranslator *QtSerialTranslator = nullptr;
    bool MenusLocked = false;
    // Ctrl+Q while the File menu is locked (its items' keys do nothing then).
    QShortcut *LockedExitKey = nullptr;
    bool Shown = false;
    bool Stacked = false;

    // The document is a child of the window made after the central widget,
    // whose grids report to its history: it goes after them. The sessions use
    // the progress window and the document: they go first of all.
    TDocumentController *DocumentCtl = nullptr;
    std::unique_ptr<TSessionController> SessionCtl;
};
