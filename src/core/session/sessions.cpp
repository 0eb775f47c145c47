#include "sessions.h"

#include "link/marvoibus.h"
#include "session/programstate.h"
#include "text/operator.h"
#include "settings/appsettings.h"
#include "settings/inifile.h"

namespace {
constexpr int kDownloadRetryInterval = 1600;
}

TSessions::TSessions(TProgramState &state, TMarvoIBusComm &link, IOperator &op)
    : StateRef(state), Link(link), Operator(op) {
    ApplyModel = [this] { StateRef.ApplyModel(); };
}

void TSessions::SetDownloadTransfer(int item, TItemTransfer transfer) {
    DownloadTransfers[item] = std::move(transfer);
}

void TSessions::SetUploadItem(int item, TUploadItem upload) {
    UploadItems[item] = std::move(upload);
}

QString TSessions::PortName(int portNo) {
    return portNo == 10 ? QString("\\\\.\\COM%1").arg(portNo) : QString("COM%1").arg(portNo);
}

QString TSessions::CommNameOf(const TProgramState &state) {
    return state.PortDevice.isEmpty() ? PortName(state.PortNo) : state.PortDevice;
}

QString TSessions::DownloadItemName(int item) const {
    const QStringList &names = StateRef.Texts.DownloadItemNames;
    switch (item) {
        case 8:
            return "Tariff";
        case 9:
            return "CARS";
        case 11:
            return names.value(7);  // "Service Info"
        case 12:
            return names.value(StateRef.LogoIsTail ? 9 : 8);
        default:
            return names.value(item);
    }
}

QString TSessions::UploadItemName(int item) const {
    return StateRef.Texts.UploadItemNames.value(item);
}

TTransferContext TSessions::Context() {
    return {StateRef, Link, Operator, EcrStatus};
}

void TSessions::AbandonFourTimes() {
    for (int i = 0; i < 4; ++i) Link.Disconnect(TerminalId, true);
}

void TSessions::FailWith(const QString &line) {
    Operator.ShowStatus(true, line);
    Operator.WaitForOperator();
    EndSession();
}

void TSessions::EndSession() {
    Operator.SetCancelHandler(nullptr);
    Link.ClosePort();
}

bool TSessions::OpenSession(TKind kind) {
    const TMessageTexts &t = StateRef.Texts.MessageTexts;
    Link.CommName = CommNameOf(StateRef);
    Link.SetBaudIndex(4);
    if (kind == TKind::Download) Link.RetryInterval = kDownloadRetryInterval;
    if (!Link.OpenPort()) return false;

    Operator.SetCancelHandler([this] { Link.Abort(); });
    Operator.ShowProgress();
    Operator.ShowStatus(false, t.sConnect + "...");
    if (!Link.Connect(TerminalId, false)) {
        if (kind != TKind::Test) AbandonFourTimes();
        FailWith(t.sConnect + t.sError);
        return false;
    }
    if (!StatusCheck()) return false;
    if (!EcrStatus.TypeMatches) {
        AbandonFourTimes();
        FailWith(t.sCheckEcrTypes);
        return false;
    }
    return true;
}

bool TSessions::StatusCheck() {
    const TMessageTexts &t = StateRef.Texts.MessageTexts;
    Operator.ShowStatus(false, t.sCheckEcrTips + "...");
    Operator.SetTotal(0);
    // The request carries BlockData as the identity read left it.
    if (!Link.ReadBlock(0, 0)) {
        AbandonFourTimes();
        FailWith(t.sCheckEcrTips + t.sError);
        return false;
    }
    const unsigned char *s = Link.BlockData;
    EcrStatus.PriceDecimals = s[0];
    EcrStatus.ReportCleared = s[1] == 0;
    EcrStatus.NotOnSale = s[14] == 0;
    const int model = ModelOfTypeCode(s[16]);
    if (model >= 0) StateRef.Model.ModelNo = model;
    EcrStatus.TypeMatches = StateRef.Model.AppliedModelNo == -1 ||
                            StateRef.Model.ModelNo == StateRef.Model.AppliedModelNo;
    EcrStatus.PLULockOnReport = s[13] == 0;
    EcrStatus.SalesCount =
        uint32_t(s[7]) | uint32_t(s[8]) << 8 | uint32_t(s[9]) << 16 | uint32_t(s[10]) << 24;
    return true;
}

bool TSessions::TestSession() {
    StateRef.Model.AppliedModelNo = -1;
    if (!OpenSession(TKind::Test)) return false;
    const TMessageTexts &t = StateRef.Texts.MessageTexts;
    Operator.ShowStatus(false, t.Disconnect + "...");
    Link.Disconnect(TerminalId, false);

    StateRef.Model.SelectModel(StateRef.Model.ModelNo);
    if (UnlockCommands) UnlockCommands();
    ApplyModel();
    TIniFile(StateRef.SettingsPath())
        .WriteInteger(appkeys::Other, appkeys::Service, StateRef.Model.CurrentModel.Index);
    Operator.CloseProgress();
    EndSession();
    return true;
}

// The on-sale and report checks of a download item; on a failing check the
// four abandoning disconnects go before its error line.
bool TSessions::CheckBeforeItem(int item, bool &abandoned) {
    const TMessageTexts &t = StateRef.Texts.MessageTexts;
    const bool checked = (item >= 0 && item <= 5) || item == 11;
    if (!checked) return true;
    QString line;
    if (!EcrStatus.NotOnSale)
        line = t.sEcrError;
    else if (!EcrStatus.ReportCleared && (item != 0 || EcrStatus.PLULockOnReport))
        line = t.ReportNotClear;
    if (line.isEmpty()) return true;
    AbandonFourTimes();
    abandoned = true;
    FailWith(line);
    return false;
}

bool TSessions::DownloadSession() {
    PLUItemRan = false;
    if (!OpenSession(TKind::Download)) return false;
    const TMessageTexts &t = StateRef.Texts.MessageTexts;
    TTransferContext context = Context();
    for (int item = 0; item <= 13; ++item) {
        if (!StateRef.DownloadItems.contains(item)) continue;
        bool abandoned = false;
        if (!CheckBeforeItem(item, abandoned)) return false;
        if (item == 0) PLUItemRan = true;
        const QString name = DownloadItemName(item);
        Operator.ShowStatus(false, t.Download + name + "...");
        const auto transfer = DownloadTransfers.find(item);
        if (transfer == DownloadTransfers.end()) {
            AbandonFourTimes();
            FailWith(t.Download + name + ": this item cannot be sent by this version");
            return false;
        }
        Link.ReportBlocked = false;
        if (!transfer->second(context)) {
            AbandonFourTimes();
            FailWith(PLUItemRan && Link.ReportBlocked ? t.sReportNotClear2
                                                      : t.Download + name + t.sError + "!");
            return false;
        }
    }
    if (StateRef.SelectedCount == 1) {
        Operator.ShowStatus(false, t.Disconnect + "...");
        Link.Disconnect(TerminalId, false);
    }
    Operator.CloseProgress();
    EndSession();
    return true;
}

bool TSessions::UploadSession(const std::function<bool()> &selectUploadItems) {
    const auto finish = [this](bool ok) {
        StateRef.UploadItems.clear();
        Operator.CloseProgress();
        EndSession();
        return ok;
    };
    if (StateRef.UploadItems.isEmpty() && !(selectUploadItems && selectUploadItems()))
        return finish(false);
    if (!OpenSession(TKind::Upload)) {
        StateRef.UploadItems.clear();
        return false;
    }
    const TMessageTexts &t = StateRef.Texts.MessageTexts;
    TTransferContext context = Context();
    for (int item = 0; item <= 7; ++item) {
        if (!StateRef.UploadItems.contains(item)) continue;
        const QString name = UploadItemName(item);
        const auto upload = UploadItems.find(item);
        if (upload == UploadItems.end()) {
            AbandonFourTimes();
            Operator.ShowStatus(true,
                                t.Upload + name + ": this item cannot be read by this version");
            Operator.WaitForOperator();
            return finish(false);
        }
        const std::function<void()> restore =
            upload->second.Snapshot ? upload->second.Snapshot() : std::function<void()>();
        if (upload->second.Prepare) upload->second.Prepare();
        Operator.ShowStatus(false, t.Upload + name + "...");
        if (!upload->second.Transfer(context)) {
            if (restore) restore();
            AbandonFourTimes();
            Operator.ShowStatus(true, t.Upload + name + t.sError + "!");
            Operator.WaitForOperator();
            return finish(false);
        }
    }
    Operator.ShowStatus(false, t.Disconnect + "...");
    Link.Disconnect(TerminalId, false);
    return finish(true);
}
