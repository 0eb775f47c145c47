#pragma once
// The conversations with the register that the operator starts: Test, Download
// and Upload. Each opens the port, connects, reads the register's status and
// checks its model, runs one transfer per chosen item in item order, and always
// closes the port at its end. The per-item transfers plug in by item number.

#include <QString>
#include <functional>
#include <map>

#include "model/transferitems.h"
#include "session/ecrstatus.h"
#include "session/registerimage.h"
#include "session/sessionresult.h"
#include "session/transfercontext.h"

class IOperator;
class TLinkEngine;
struct TProgramState;

// The items of `items` that a download leaves out because the program holds
// nothing of the operator's for them: the recycling table when it was never
// given (read, typed, uploaded), the departments when none has a name. The
// register keeps what it has for them.
TDownloadItems ItemsWithoutData(const TProgramState &state, const TDownloadItems &items);

// What an upload item does besides its transfer: the preparation (resetting its
// table) and a snapshot that puts the table back when the transfer fails, so an
// upload that breaks off half way never costs the operator the table.
struct TUploadStep {
    std::function<void()> Prepare;
    TItemTransfer Transfer;
    std::function<std::function<void()>()> Snapshot;  // returns the restore
};

class TSessions {
  public:
    TSessions(TProgramState &state, TLinkEngine &link, IOperator &op);

    void SetDownloadTransfer(TDownloadItem item, TItemTransfer transfer);
    void SetUploadItem(TUploadItem item, TUploadStep upload);

    // Each session opens the port, runs, always closes the port, and says how
    // it ended; an error line has been shown to the operator on the way.
    TSessionResult Test();
    TSessionResult Download(const TDownloadRequest &request);
    TSessionResult Upload(const TUploadRequest &request);

    // After a successful Test: what the window does to apply the model (the
    // default applies its data half only) and to unlock its commands.
    std::function<void()> ApplyModel;
    std::function<void()> UnlockCommands;
    // False: a Test that only looks at a register (the Registers dialog's
    // Test of one of the list). The result names the model it reported; the
    // program's model, [Other] Service and the window's commands stay as
    // they were.
    bool KeepTestedModel = true;
    // A download's own check of the register once its status has been read
    // (a restore holds it against its backup): a non-empty answer is the
    // error line, and nothing is sent.
    std::function<QString(const TEcrStatus &)> CheckRegister;

    // The known image of the register (knownimage.h): loaded once the
    // download's or upload's status check has named the register, kept up to
    // date by the transfers, saved when the session ends. Null outside such a
    // session.
    TRegisterImage *KnownImage() { return KeepingKnown ? &Known : nullptr; }
    // The register holds what the program did not send (it was programmed
    // elsewhere): nothing of it is known any more.
    void ForgetKnownImage();

    // The name a progress line gives an item.
    QString DownloadItemName(TDownloadItem item, TLogoKind logo = TLogoKind::Head) const;
    QString UploadItemName(TUploadItem item) const;

    TEcrStatus EcrStatus;
    TProgramState &State() { return StateRef; }
    TLinkEngine &LinkEngine() { return Link; }
    IOperator &SessionOperator() { return Operator; }

    // The status check that follows a connect, for the service sessions: on
    // failure it has sent the abandoning disconnects, shown the error line,
    // waited for the operator and closed the port.
    bool CheckEcrStatus() {
        Result = {};
        return StatusCheck();
    }

  private:
    enum class TKind { Test, Download, Upload };
    bool OpenSession(TKind kind);
    bool StatusCheck();
    bool CheckBeforeItem(TDownloadItem item);
    void AbandonFourTimes();
    // Shows an error line, waits for the operator's OK and closes the port;
    // the result says why the session ended.
    void FailWith(const QString &line, TSessionFailure failure, TLinkResult link);
    void EndSession();
    TTransferContext Context();
    // The running item: its number and name in the result.
    void EnterItem(int item, const QString &name);
    // The item ran to its end: its counts join the session's.
    void LeaveItem(const TTransferContext &context);

    TProgramState &StateRef;
    TLinkEngine &Link;
    IOperator &Operator;
    std::map<TDownloadItem, TItemTransfer> DownloadTransfers;
    std::map<TUploadItem, TUploadStep> UploadSteps;
    bool PLUItemRan = false;
    TRegisterImage Known;
    bool KeepingKnown = false;
    // Loads the known image of the register whose status was just read.
    void StartKnownImage();
    // Saves it (a warning when it cannot be saved) and stops keeping it.
    void SaveKnown();
    // Saves the image without the records `request` is about to write.
    void SaveKnownWithout(const TDownloadRequest &request);
    TSessionResult Result;  // of the running session
};
