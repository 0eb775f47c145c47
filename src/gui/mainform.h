#pragma once
// The main window: menus, toolbar, the model label, the places of the two
// grids and the report box, and the status bar. Its handlers keep the names of
// the commands they serve; each group of handlers lives in the source file of
// its subsystem (mainform_items.cpp, mainform_link.cpp, ...).

#include <QMainWindow>
#include <functional>
#include <memory>

#include "session/programstate.h"
#include "session/sessionresult.h"
#include "settings/registertables.h"

class QAction;
class QBoxLayout;
class QLabel;
class QMenu;
class QToolBar;
class TProgressForm;
class TStatus;
class TLinkEngine;
class TCommDlg;
class TDetectPortDlg;
class TDownloadDlg;
class TUploadDlg;
class TSessions;
class TTableHistory;
class QUndoStack;
class QLineEdit;
class QPushButton;
class QCheckBox;
class QPlainTextEdit;
class TItemDialogs;
class TItemGrid;
class TRecyForm;
class IOperator;
class TParaDlg;
class TVatrateFrm;
class Tfrm_DiscountSet;
class THeaderFrm;
class TDriverFrm;
class TServiceInfo;
class Tfrm_TariffTaxMsg;
class TfrmCarMsg;
class TFastSaleButtonsfrm;
class TFastSaleButtonsfrm_EJ;

class TItemTable;
class TLogoSdDialogs;
enum class TLogoKind : uint8_t;
class TDataDlg;
class TPasswordDlg;
class TServiceSessions;
class TAboutBox;
struct TBackup;
class TBackupDlg;
class TLogoPreviewDlg;
class TLanguageFile;
class QTranslator;

// The status bar's line after a download that sent PLU rows first .. last:
// how many records went and the rows the register refused among them.
QString PLUDownloadSummary(const TItemTable &plu, int first, int last,
                           const TMessageTexts &texts = TMessageTexts());

// The width a toolbar button needs for its caption.
int ToolbarCaptionWidth(const QWidget *button, const QAction *action);

class TMainForm : public QMainWindow {
    Q_OBJECT
  public:
    explicit TMainForm(TProgramState &state, QWidget *parent = nullptr);
    ~TMainForm() override;

    TProgramState &State;

    // The window half of applying the current model: caption, model label,
    // grid rows, name limits and the model-dependent menu items.
    void ApplyModel();

    // File menu
    QMenu *FileMenu;
    QAction *NewItem, *OpenItem, *SaveItem, *SaveasItem, *ReportSaveAsItem, *RecyItem,
        *ParameterItem, *ServiceInfoItem, *VatRateItem, *HeaderItem, *TariffItem, *CarsItem,
        *DiscountItem, *DriverMessageItem, *LoadSDDataItem, *LogoSeparator, *HeadLogoItem,
        *TailLogoItem, *PrintItem, *FontItem, *FastKeysItem, *ExitItem;
    // File > Import CSV / Export CSV, one item per table (mainform_csv.cpp).
    QMenu *ImportCsvMenu, *ExportCsvMenu;
    QAction *ImportCsvPLU, *ImportCsvDept, *ExportCsvPLU, *ExportCsvDept;
    void ImportCsvFile(TTableKind kind);
    void ExportCsvFile(TTableKind kind);
    // Edit menu (mainform_edit.cpp): undo and redo of the item tables on one
    // stack, copy and paste of cell ranges, and the find bar.
    QMenu *EditMenu;
    QAction *UndoItem, *RedoItem, *CopyItem, *PasteItem, *FindItem;
    QUndoStack *UndoStack = nullptr;
    TTableHistory *PLUHistory = nullptr, *DeptHistory = nullptr;
    QWidget *FindBar = nullptr;
    QLineEdit *FindEdit = nullptr;
    QPushButton *FindNextBtn = nullptr, *FindPrevBtn = nullptr;
    QCheckBox *FilterBox = nullptr;
    void ShowFindBar();
    // Moves to the next (previous) matching row of the searched grid; false
    // when no row matches.
    bool FindNext(bool backwards);
    // Ends an undo step of both tables (after a command that changed them).
    void CheckpointTables(const QString &text);
    // A new document: no step to undo.
    void ResetHistory();
    // The operator's column widths into SYSTEM.CFG; false when it failed.
    bool SaveColumnWidths();
    // Communication menu
    QMenu *CommMenu;
    QAction *CommsetItem, *DetectportItem, *TestItem, *DownloadItem, *UploadItem, *UploadRPItem,
        *RestoreBackupItem;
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

    QLabel *ModelLabel;                       // the model's display name on the top bar
    QWidget *TopDock;                         // the top bar: toolbar, model label and the pictures
    QLabel *Image1, *Image2;                  // the pictures at the top bar's right end
    QBoxLayout *GridPlace;                    // where the PLU and department grids stand
    class QSplitter *GridSplitter = nullptr;  // between the PLU and the department grid
    QBoxLayout *ReportPlace;                  // where the report box stands, under the grids
    TStatus *StatusLine;
    // The progress window (owned by ProgressFormOwner below). It is a window
    // of its own without a Qt parent: it disables the main window while it
    // shows, and a child would be disabled with it.
    TProgressForm *ProgressForm = nullptr;
    // The one protocol component the ordinary sessions share; made first of
    // all in FormCreate, a child of the window.
    TLinkEngine *Link = nullptr;
    // Test, Download and Upload over that component, and their selection
    // dialogs (mainform_session.cpp).
    std::unique_ptr<TSessions> Sessions;
    TDownloadDlg *DownloadDlg = nullptr;
    TUploadDlg *UploadDlg = nullptr;
    // The port dialogs (mainform_link.cpp), made at their first use.
    TCommDlg *CommDlg = nullptr;
    TDetectPortDlg *DetectPortDlg = nullptr;

    // Register settings editors, made once with the window (mainform_settings.cpp).
    TParaDlg *ParaDlg = nullptr;
    TVatrateFrm *VatrateFrm = nullptr;
    Tfrm_DiscountSet *frm_DiscountSet = nullptr;
    THeaderFrm *HeaderFrm = nullptr;
    TDriverFrm *DriverFrm = nullptr;
    TServiceInfo *ServiceInfo = nullptr;
    Tfrm_TariffTaxMsg *frm_TariffTaxMsg = nullptr;
    TfrmCarMsg *frmCarMsg = nullptr;
    // The tariff and car tables (the program state's, kept in SYSTEM.CFG).
    TRegisterTables &RegisterTables = State.RegisterTables;
    // The fast sale button editors, one per table layout, made at their first
    // use (mainform_fastkeys.cpp).
    TFastSaleButtonsfrm *FastSaleButtonsfrm = nullptr;
    TFastSaleButtonsfrm_EJ *FastSaleButtonsfrm_EJ = nullptr;
    // The password input box (typed text hidden); returns the answer, empty
    // when cancelled. Tests replace it.
    std::function<QString(const QString &caption, const QString &prompt)> AskPassword;

    // Every command that talks to the register runs through here, one at a
    // time: while one runs, another does nothing and gets false. Otherwise
    // the result is the command's. The window stays disabled from the moment
    // the progress window shows until the command has returned, and a close
    // asked for meanwhile is carried out then (mainform_session.cpp).
    bool RunSession(const std::function<bool()> &command);
    bool SessionRunning() const { return InSession; }
    // A download or upload through the window's sessions; a session that did
    // not run to its end says in the status bar what happened and how far it
    // got.
    TSessionResult Download(const TDownloadRequest &request);
    TSessionResult Upload(const TUploadRequest &request);
    // The status bar's line for a session that did not run to its end.
    void PresentFailure(const TSessionResult &result);

  public slots:
    void NewItemClick();
    void OpenItemClick();
    void SaveItemClick();
    void SaveasItemClick();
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

    void LoadSDDataItemClick();
    void HeadLogoItemClick();
    void TailLogoItemClick();
    void FontItemClick();
    void FastKeysItemClick();
    void ExitItemClick();

    void CommsetItemClick();
    void DetectportItemClick();
    void TestItemClick();
    void DownloadItemClick();
    void UploadItemClick();
    // Communication > Restore backup...: a backup of the register sent back.
    void RestoreBackupItemClick();
    void UploadRPItemClick();

    void AboutItemClick();

  protected:
    void showEvent(QShowEvent *event) override;
    // During a session: cancels it and closes when it has ended.
    void closeEvent(QCloseEvent *event) override;
    // The window's caption: model title, item file, "*" while there are unsaved edits.
    void UpdateCaption();
    // The device the sessions talk through.
    QString SessionDevice() const;

  private:
    std::unique_ptr<TProgressForm> ProgressFormOwner;

    void CreateMenus();
    void CreateEditMenu();
    void InitEditing();
    void UndoRedo(bool undo);
    void ApplyFilter();
    TItemGrid *ActiveGrid() const;
    TItemGrid *SearchGrid() const;
    bool SearchInDept = false;
    int PLUHistoryRows = 0;
    void CreateCsvMenus();
    void CreateSessionForms();
    void CreateToolbar();
    void FormCreate();
    void FormShow();
    void CreateSettingsForms();
    void OpenServiceInfo(const QString &caption, const QString &prompt);

    // Grid hooks, in mainform_items.cpp.
    void InitGrids();
    void ApplyModelToGrids();

    bool Shown = false;
    bool InSession = false;
    bool CloseAfterSession = false;
    // The status bar's line after a successful Test: the model that answered
    // and the device it answered on.
    QString AnsweringRegister() const;

  public:
    // Item tables (mainform_items.cpp): the PLU grid on the left, the
    // department grid on the right, the report box at the bottom, and the
    // recycling dialog.
    TItemGrid *PLUGrid = nullptr;
    TItemGrid *DeptGrid = nullptr;
    QPlainTextEdit *ReportView = nullptr;
    TRecyForm *RecyForm = nullptr;
    // The full path of the item file set last opened or saved; empty after New.
    QString ItemFileName;
    // Where the item commands and the grids show their messages (the progress
    // window's message boxes) and ask for files; a test puts recorders here.
    void SetItemSeams(IOperator *messages, TItemDialogs *dialogs);
    IOperator *ItemMessages = nullptr;
    TItemDialogs *ItemDialogs = nullptr;

    // When a grid has the focus, checks its current cell.
    bool CheckActiveGrid();
    // Ctrl+Alt+F3: generated rows in every table.
    void FillTestData();
    // The unsaved-changes question; false when the command is cancelled.
    bool AskToSave();
    void NewDocument();
    // Save and Save as; true when the files were written.
    bool SaveDocument();
    bool SaveDocumentAs();
    bool ReadItemFiles(const QString &path);
    bool WriteItemFiles(const QString &path);

    // Head Logo, Tail Logo and Load SD Data (mainform_logosd.cpp): their
    // dialogs, made at first use; a test puts a script here.
    TLogoSdDialogs *LogoSdDialogs = nullptr;
    TLogoSdDialogs &LogoDialogs();
    // Picks a picture, converts it, shows the preview and sends it.
    bool SendLogo(TLogoKind kind);
    // Service functions (mainform_service.cpp): the hidden key combinations,
    // the memory dump, the program download behind the access code, and the
    // change of the service password and the access code.
    QAction *ChangePasswordItem = nullptr;
    TDataDlg *DataDlg = nullptr;
    TPasswordDlg *PasswordDlg = nullptr;
    std::unique_ptr<TServiceSessions> ServiceSessions;
    // The program file's open dialog (empty: cancelled), and what shows a
    // file in the system's viewer (false when it could not); tests replace them.
    std::function<QString()> AskProgramFile;
    std::function<bool(const QString &path)> OpenDocument;
    // Ctrl+Alt with F3, F4, F6 or F12, whatever has the focus in the window;
    // true when the key was one of them.
    bool HiddenKey(int key, Qt::KeyboardModifiers modifiers);
    void MemoryDump();
    void ProgramDownload();
    void HiddenParameterDownload();
    void ChangePasswordItemClick();

  private:
    void CreateServiceCommands();

    // Presentation (mainform_presentation.cpp): the first show, the
    // language file, the lock, the layout rule, the font command and the
    // About box.
  public:
    TAboutBox *AboutBox = nullptr;
    // The screen's size as recorded at the first show; the layout rule
    // reads the width.
    int ScreenWidth = 0, ScreenHeight = 0;
    // The program file whose name the language file bears; the running
    // program's by default (tests name another).
    QString ProgramFile;
    // The language file read at the first show (empty: English), and the
    // language of the standard dialogs ("pl"; empty: English).
    std::shared_ptr<const TLanguageFile> Language;
    QString LanguageCode;
    // Gives a window made after the first show the language file's texts.
    void Translate(QWidget *window);
    // False locks the commands that need a register found by Test; true
    // unlocks them for the current model (and never disables anything).
    void LockCommands(bool unlock);
    bool CommandsLocked() const { return MenusLocked; }
    // The layout rule: button widths, model label and pictures by the screen
    // width recorded at the first show.
    void FormResize();
    // The font dialog of "Font..." (false: cancelled); tests replace it.
    std::function<bool(QFont &font)> AskFont;
    // Gives the grids and the report view a font and fits rows and columns to it.
    void SetGridFont(const QFont &font);
    // The dialogs made at their first use, made (and translated) if not yet.
    TCommDlg *CommDialog();
    TDetectPortDlg *DetectDialog();
    TFastSaleButtonsfrm *FastKeyEditor();
    TFastSaleButtonsfrm_EJ *FastKeyEditorEJ();
    // Dialogs made for one use, as their commands make them.
    std::unique_ptr<TBackupDlg> MakeBackupDlg(const QList<TBackup> &backups);
    std::unique_ptr<TLogoPreviewDlg> MakeLogoPreview(const QByteArray &record,
                                                     const QString &caption);
    // Every window of the program: this one, the progress window, the
    // dialogs made at start and, with `onDemand`, the dialogs made at their
    // first use (made now if they are not yet).
    QList<QWidget *> Windows(bool onDemand);
    // Every text a language file can replace, with its current text, as the
    // lines of a language file.
    QStringList LanguageTemplate();

  protected:
    void resizeEvent(QResizeEvent *event) override;
    // The top bar's resize re-applies the layout rule.
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void CreatePresentation();
    void CreateTopDock(QBoxLayout *column);
    void ApplyLanguage();
    bool MenusLocked = false;
    QTranslator *QtTranslator = nullptr;
    QTranslator *QtSerialTranslator = nullptr;
};
