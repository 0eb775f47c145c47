#pragma once
// The conversations with the register that the operator starts: Test, Download
// and Upload. Each opens the port, connects, reads the register's status and
// checks its model, runs one transfer per chosen item in item order, and always
// closes the port at its end. The per-item transfers plug in by item number.

#include <QString>
#include <functional>
#include <map>

#include "session/ecrstatus.h"
#include "session/transfercontext.h"

class IOperator;
class TMarvoIBusComm;
struct TProgramState;

// What an upload item does besides its transfer: the preparation (resetting its
// table) and a snapshot that puts the table back when the transfer fails, so an
// upload that breaks off half way never costs the operator the table.
struct TUploadItem {
    std::function<void()> Prepare;
    TItemTransfer Transfer;
    std::function<std::function<void()>()> Snapshot;  // returns the restore
};

class TSessions {
  public:
    TSessions(TProgramState &state, TMarvoIBusComm &link, IOperator &op);

    // Download items 0..15 and upload items 0..7.
    void SetDownloadTransfer(int item, TItemTransfer transfer);
    void SetUploadItem(int item, TUploadItem upload);

    bool TestSession();
    bool DownloadSession();
    // `selectUploadItems` runs the upload selection dialog when no item is
    // preset; it returns whether the operator confirmed it.
    bool UploadSession(const std::function<bool()> &selectUploadItems);

    // After a successful Test: what the window does to apply the model (the
    // default applies its data half only) and to unlock its commands.
    std::function<void()> ApplyModel;
    std::function<void()> UnlockCommands;

    // The name a progress line gives an item.
    QString DownloadItemName(int item) const;
    QString UploadItemName(int item) const;

    TEcrStatus EcrStatus;
    TProgramState &State() { return StateRef; }

    // The name the port is opened by: the device path the front end gave, or
    // the COM number of the settings.
    static QString CommNameOf(const TProgramState &state);
    // Port name of a COM number: "\\.\COM10" for port 10, "COM<n>" otherwise.
    static QString PortName(int portNo);

  private:
    enum class TKind { Test, Download, Upload };
    bool OpenSession(TKind kind);
    bool StatusCheck();
    bool CheckBeforeItem(int item, bool &abandoned);
    void AbandonFourTimes();
    // Shows an error line, waits for the operator's OK and closes the port.
    void FailWith(const QString &line);
    void EndSession();
    TTransferContext Context();

    TProgramState &StateRef;
    TMarvoIBusComm &Link;
    IOperator &Operator;
    std::map<int, TItemTransfer> DownloadTransfers;
    std::map<int, TUploadItem> UploadItems;
    bool PLUItemRan = false;
};
