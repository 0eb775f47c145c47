#pragma once
// Everything the main window does that talks to the register: Test,
// Download (with its backup and verification), Upload, Restore backup, the
// PLU report, the logos, the port search, the service sessions and the
// transfers of the settings editors. It owns the link component the sessions
// share, the sessions, and the dialogs a session shows while it runs; it
// keeps the one-at-a-time rule and says in the status bar how a session ended.

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "model/transferitems.h"
#include "session/sessionresult.h"
#include "session/transferlog.h"
#include "text/sharedtexts.h"

class IOperator;
class QWidget;
class TBackupDlg;
class TDetectPortDlg;
class TDocumentController;
class TDownloadDlg;
class TMultiDownloadDlg;
class TItemTable;
class TLogoPreviewDlg;
class TLogoSdDialogs;
class TLinkEngine;
class TProgressForm;
class TServiceInfo;
class TServiceSessions;
class TSessions;
class TUploadDlg;
class TRegisterTableEditor;
struct TBackup;
struct TDumpFiles;
struct TDumpRange;
struct TProgramState;
struct TRegisterEntry;

// The status bar's line after a download that sent PLU rows first .. last:
// how many records went and the rows the register refused among them.
QString PLUDownloadSummary(const TItemTable &plu, int first, int last,
                           const TMessageTexts &texts = TMessageTexts());

class TSessionController : public QObject {
    Q_OBJECT
  public:
    // `window` is the window the sessions hold while they run, and the
    // parent of their dialogs; `translate` gives a dialog made later the
    // language file's texts.
    TSessionController(TProgramState &state, TDocumentController &document, TProgressForm &progress,
                       QWidget *window, std::function<void(QWidget *)> translate);
    ~TSessionController() override;

    // The one protocol component the sessions share; during a session it
    // works in the session's worker thread.
    TLinkEngine &Link() const { return *Engine; }
    // The window's sessions over the program state: what they name their
    // items. A session itself runs in a worker, on sessions of its own over
    // a copy of the state (Call).
    TSessions &Transfers() const { return *Sessions; }
    // The selection dialogs of Download and Upload.
    TDownloadDlg *DownloadDialog() const { return DownloadDlg; }
    TUploadDlg *UploadDialog() const { return UploadDlg; }
    // The port search, made (and translated) at its first use.
    TDetectPortDlg *DetectDialog();
    // The dialogs of Head Logo, Tail Logo and Load SD Data, made at their
    // first use; a test puts a script here.
    TLogoSdDialogs &LogoDialogs();
    void SetLogoDialogs(TLogoSdDialogs *dialogs);
    // Dialogs made for one use, as their commands make them.
    std::unique_ptr<TBackupDlg> MakeBackupDlg(const QList<TBackup> &backups);
    std::unique_ptr<TLogoPreviewDlg> MakeLogoPreview(const QByteArray &record,
                                                     const QString &caption);

    // Every command that talks to the register runs through here, one at a
    // time: while one runs, another does nothing and gets false. Otherwise
    // the result is the command's. The window stays disabled from the moment
    // the progress window shows until the command has returned, and a close
    // asked for meanwhile is carried out then.
    bool RunSession(const std::function<bool()> &command);
    bool SessionRunning() const { return InSession; }
    // The window is to close during a session: the session is cancelled (or
    // the error line it waits on taken) and the window closes when it has
    // ended.
    void CloseWhenEnded();
    // A download or upload through the window's sessions; a session that did
    // not run to its end says in the status bar what happened and how far it
    // got.
    TSessionResult Download(const TDownloadRequest &request);
    TSessionResult Upload(const TUploadRequest &request);

    // The settings editors' transfer buttons run through the window's
    // sessions and its one-at-a-time rule.
    void ConnectEditors(TServiceInfo *serviceInfo);
    // A register table editor's DownLoad button sends its table.
    void ConnectTableEditor(TRegisterTableEditor *editor, TDownloadItem item);
    // Sends one item and, when it went, says so in the status bar.
    bool SendAndSay(TDownloadItem item);
    // A Test of one register of the list (Communication > Registers...): as
    // the Test command runs it, one at a time, but on a copy of the program
    // state that talks to `entry`, so that the window's model, its register
    // and [Other] Service stay as they were. The result names the model the
    // register reported.
    TSessionResult TestRegister(const TRegisterEntry &entry);

    // Service functions: the parameters sent at once (after the parameter
    // dialog), the memory dump into `files`, and a program file sent to the
    // register; true when the session ran to its end.
    bool DownloadParameters();
    bool MemoryDump(const TDumpRange &range, const TDumpFiles &files);
    bool ProgramDownload(const QString &path);
    // The password input box (typed text hidden) for a restore that sends
    // the service information; empty when cancelled. The window sets it.
    std::function<QString(const QString &caption, const QString &prompt)> AskPassword;
    // The price decimals of the register the last session read the status
    // of (2 before any); read while no session runs.
    int PriceDecimals() const;

  public slots:
    void TestItemClick();
    void DetectportItemClick();
    void DownloadItemClick();
    void UploadItemClick();
    // Communication > Restore backup...: a backup of the register sent back.
    void RestoreBackupItemClick();
    void UploadRPItemClick();
    void HeadLogoItemClick();
    void TailLogoItemClick();
    void LoadSDDataItemClick();
    // Communication > Download to registers...: one download to several
    // registers of the list at once.
    void DownloadRegistersItemClick();

  signals:
    // The status bar's line about what a command did.
    void StatusLine(const QString &text);
    // A Test found a register: the window applies its model, then unlocks
    // the commands that need a register.
    void ModelFound();
    void RegisterFound();
    // The PLU report the register sent.
    void ReportRead(const QString &report);

  private:
    // Every call into a session goes through here: the part of a command
    // that talks to the register, from opening the port to closing it, which
    // meets the operator only through the progress window's seam. The dialogs
    // before it and the status line after it stay with the command on the
    // window's thread. Returns when the call has ended. This is where a
    // session moves to a worker thread of its own; its callers need not
    // change. (The port search alone runs its probes from its dialog.)
    struct TSessionSide {
        TProgramState &State;  // the worker's copy
        TLinkEngine &Link;
        IOperator &Operator;  // relays to the progress window
        TSessions &Sessions;
        TServiceSessions &Service;
    };
    void Call(const std::function<void(TSessionSide &)> &session);
    // The status bar's line for a session that did not run to its end.
    void PresentFailure(const TSessionResult &result);
    // Picks a picture, converts it, shows the preview and sends it.
    bool SendLogo(TLogoKind kind);
    // The device the sessions talk through.
    QString SessionDevice() const;
    // The status bar's line after a successful Test: the model that answered
    // and the device it answered on.
    QString AnsweringRegister() const;

    TProgramState &State;
    TDocumentController &Document;
    TProgressForm &ProgressForm;
    QWidget *Window;
    std::function<void(QWidget *)> Translate;

    // Made first of all, without a parent: it moves into each session's
    // worker thread and back.
    std::unique_ptr<TLinkEngine> Engine;
    std::unique_ptr<TSessions> Sessions;
    TDownloadDlg *DownloadDlg = nullptr;
    TUploadDlg *UploadDlg = nullptr;
    TDetectPortDlg *DetectPortDlg = nullptr;
    TLogoSdDialogs *LogoSdDialogs = nullptr;

    bool InSession = false;
    bool CloseAfterSession = false;

  public:
    // The dialog of Download to registers while it is open (tests).
    TMultiDownloadDlg *MultiDownloadDialog() const { return MultiDlg; }

  private:
    TMultiDownloadDlg *MultiDlg = nullptr;
    // Appends the transfer log's line of a session that wrote to the
    // register, as the command line does; a line that cannot be written
    // leaves a warning for the status bar (LogWarning), never a failure.
    void LogTransfer(TTransferLogEntry entry, const QString &command, int status);
    // A download of one item as the settings editors, the logos and the
    // parameters send it, with its log line.
    TSessionResult DownloadAndLog(const TDownloadRequest &request);
    QString LogWarning;
};
