#include "sessions.h"

#include "link/blocklayouts.h"
#include "link/marvoibus.h"
#include "session/programstate.h"
#include "session/sessionport.h"
#include "settings/appsettings.h"
#include "settings/inifile.h"
#include "text/byteview.h"
#include "text/operator.h"

TSessions::TSessions(TProgramState &state, TMarvoIBusComm &link, IOperator &op)
    : StateRef(state), Link(link), Operator(op) {
    ApplyModel = [this] { StateRef.ApplyModel(); };
}

void TSessions::SetDownloadTransfer(TDownloadItem item, TItemTransfer transfer) {
    DownloadTransfers[item] = std::move(transfer);
}

void TSessions::SetUploadItem(TUploadItem item, TUploadStep upload) {
    UploadSteps[item] = std::move(upload);
}

QString TSessions::DownloadItemName(TDownloadItem item) const {
    const QStringList &names = StateRef.Texts.DownloadItemNames;
    switch (item) {
        case TDownloadItem::Tariff:
            return StateRef.Texts.MessageTexts.sTariffItem;
        case TDownloadItem::Cars:
            return StateRef.Texts.MessageTexts.sCarsItem;
        case TDownloadItem::ServiceInfo:
            return names.value(7);  // "Service Info"
        case TDownloadItem::Logo:
            return names.value(StateRef.LogoIsTail ? 9 : 8);
        default:
            return names.value(int(item));
    }
}

QString TSessions::UploadItemName(TUploadItem item) const {
    return StateRef.Texts.UploadItemNames.value(int(item));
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
    // A trace that stopped half way is no record of the session: say so.
    if (const QString failure = Link.Trace().WriteFailureText(); !failure.isEmpty())
        Operator.Error(
            StateRef.Texts.MessageTexts.sTraceNotOpened.arg(Link.Trace().Path(), failure));
}

bool TSessions::OpenSession(TKind kind) {
    const TMessageTexts &t = StateRef.Texts.MessageTexts;
    if (kind == TKind::Download) Link.RetryInterval = Link.Timing.DownloadBlockReply;
    if (!OpenSessionPort(StateRef, Link, Operator)) return false;

    Operator.SetCancelHandler([this] { Link.Abort(); });
    Operator.ShowProgress();
    Operator.ShowStatus(false, t.sConnect + "...");
    if (Link.Connect(TerminalId, false) != TLinkResult::Ok) {
        if (kind != TKind::Test) AbandonFourTimes();
        FailWith(t.sConnect + t.sError);
        return false;
    }
    if (!StatusCheck()) return false;
    // Prices travel as 32-bit numbers times 10^d: beyond four decimals a price
    // field cannot carry them, and such a register cannot be right.
    if (EcrStatus.PriceDecimals > MaxPriceDecimals) {
        AbandonFourTimes();
        FailWith(t.sBadPriceDecimals.arg(EcrStatus.PriceDecimals));
        return false;
    }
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
    QByteArray block;
    if (Link.ReadBlock(statusblock::Command, statusblock::Block, block) != TLinkResult::Ok) {
        AbandonFourTimes();
        FailWith(t.sCheckEcrTips + t.sError);
        return false;
    }
    namespace sb = statusblock;
    const TByteView s(block);
    EcrStatus.PriceDecimals = s.U8(sb::PriceDecimals);
    EcrStatus.ReportCleared = s.U8(sb::ReportState) == 0;
    EcrStatus.NotOnSale = s.U8(sb::SaleState) == 0;
    const int model = ModelOfTypeCode(s.U8(sb::TypeCode));
    if (model >= 0) StateRef.Model.ModelNo = model;
    EcrStatus.TypeMatches = StateRef.Model.AppliedModelNo == -1 ||
                            StateRef.Model.ModelNo == StateRef.Model.AppliedModelNo;
    EcrStatus.PLULockOnReport = s.U8(sb::PLULock) == 0;
    EcrStatus.SalesCount = s.U32le(sb::SalesCount);
    return true;
}

bool TSessions::TestSession() {
    // Any model is accepted while the Test runs; a Test that fails or is
    // cancelled puts back the model applied before it, so the model check of
    // the next transfer stays on.
    TModelState &model = StateRef.Model;
    const int appliedBefore = model.AppliedModelNo, modelBefore = model.ModelNo;
    const auto failed = [&] {
        model.AppliedModelNo = appliedBefore;
        model.ModelNo = modelBefore;
        return false;
    };
    model.AppliedModelNo = -1;
    if (!OpenSession(TKind::Test)) return failed();
    const TMessageTexts &t = StateRef.Texts.MessageTexts;
    Operator.ShowStatus(false, t.Disconnect + "...");
    if (Link.Disconnect(TerminalId, false) == TLinkResult::Aborted) {
        AbandonFourTimes();
        FailWith(t.Disconnect + t.sError);
        return failed();
    }
    // The model must be kept in SYSTEM.CFG, or every later transfer would meet
    // "ECR Type is error." after the next start.
    TIniFile ini(StateRef.SettingsPath());
    if (!ini.WriteInteger(appkeys::Other, appkeys::Service, model.ModelNo)) {
        Operator.CloseProgress();
        EndSession();
        Operator.Error(t.sModelNotStored.arg(ini.FileName(), ini.LastError()));
        return failed();
    }
    model.SelectModel(model.ModelNo);
    if (UnlockCommands) UnlockCommands();
    ApplyModel();
    Operator.CloseProgress();
    EndSession();
    return true;
}

// The on-sale and report checks of a download item; on a failing check the
// four abandoning disconnects go before its error line.
bool TSessions::CheckBeforeItem(TDownloadItem item) {
    const TMessageTexts &t = StateRef.Texts.MessageTexts;
    if (!ItemInfo(item).NeedsIdleRegister) return true;
    QString line;
    if (!EcrStatus.NotOnSale)
        line = t.sEcrError;
    else if (!EcrStatus.ReportCleared && (item != TDownloadItem::PLU || EcrStatus.PLULockOnReport))
        line = t.ReportNotClear;
    if (line.isEmpty()) return true;
    AbandonFourTimes();
    FailWith(line);
    return false;
}

bool TSessions::DownloadSession() {
    PLUItemRan = false;
    if (!OpenSession(TKind::Download)) return false;
    const TMessageTexts &t = StateRef.Texts.MessageTexts;
    TTransferContext context = Context();
    for (const TDownloadItemInfo &info : DownloadItemTable) {
        const TDownloadItem item = info.Item;
        if (!StateRef.DownloadItems.contains(item)) continue;
        if (!CheckBeforeItem(item)) return false;
        if (item == TDownloadItem::PLU) PLUItemRan = true;
        const QString name = DownloadItemName(item);
        Operator.ShowStatus(false, t.Download + name + "...");
        const auto transfer = DownloadTransfers.find(item);
        if (transfer == DownloadTransfers.end()) {
            AbandonFourTimes();
            FailWith(t.sItemNotSendable.arg(t.Download + name));
            return false;
        }
        TLinkResult r = transfer->second(context);
        // A Cancel during the transfer's own closing disconnect still stops the session.
        if (r == TLinkResult::Ok && Link.Aborted()) r = TLinkResult::Aborted;
        if (r != TLinkResult::Ok) {
            AbandonFourTimes();
            FailWith(PLUItemRan && r == TLinkResult::Busy ? t.sReportNotClear2
                                                          : t.Download + name + t.sError + "!");
            return false;
        }
    }
    if (StateRef.SelectedCount == 1) {
        Operator.ShowStatus(false, t.Disconnect + "...");
        if (Link.Disconnect(TerminalId, false) == TLinkResult::Aborted) {
            AbandonFourTimes();
            FailWith(t.Disconnect + t.sError);
            return false;
        }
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
    // What each item's table held before: a cancelled upload puts every one back.
    std::vector<std::function<void()>> restores;
    const auto cancelled = [&] {
        for (auto r = restores.rbegin(); r != restores.rend(); ++r)
            if (*r) (*r)();
        AbandonFourTimes();
        return finish(false);
    };
    for (const TUploadItemInfo &info : UploadItemTable) {
        const TUploadItem item = info.Item;
        if (!StateRef.UploadItems.contains(item)) continue;
        const QString name = UploadItemName(item);
        const auto upload = UploadSteps.find(item);
        if (upload == UploadSteps.end()) {
            AbandonFourTimes();
            Operator.ShowStatus(true, t.sItemNotReadable.arg(t.Upload + name));
            Operator.WaitForOperator();
            return finish(false);
        }
        const TUploadStep &step = upload->second;
        const std::function<void()> restore = step.Snapshot ? step.Snapshot() : nullptr;
        restores.push_back(restore);
        if (step.Prepare) step.Prepare();
        Operator.ShowStatus(false, t.Upload + name + "...");
        const TLinkResult r = step.Transfer(context);
        if (Link.Aborted()) return cancelled();
        if (r != TLinkResult::Ok) {
            if (restore) restore();
            AbandonFourTimes();
            Operator.ShowStatus(true, t.Upload + name + t.sError + "!");
            Operator.WaitForOperator();
            return finish(false);
        }
    }
    Operator.ShowStatus(false, t.Disconnect + "...");
    if (Link.Disconnect(TerminalId, false) == TLinkResult::Aborted) return cancelled();
    return finish(true);
}
