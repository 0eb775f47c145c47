#include "sessions.h"

#include <algorithm>

#include "link/blocklayouts.h"
#include "link/linkengine.h"
#include "model/model.h"
#include "session/knownimage.h"
#include "session/programstate.h"
#include "session/sessionport.h"
#include "settings/appsettings.h"
#include "settings/inifile.h"
#include "text/byteview.h"
#include "text/helpers.h"
#include "text/operator.h"

TDownloadItems ItemsWithoutData(const TProgramState &state, const TDownloadItems &items) {
    TDownloadItems without;
    if (items.contains(TDownloadItem::Recycling) && !state.Tables.Recy.Given)
        without.insert(TDownloadItem::Recycling);
    if (items.contains(TDownloadItem::Department)) {
        const TItemTable &dept = state.Tables.Dept;
        bool named = false;
        for (int n = 1; n <= std::min(8, dept.LastRow()) && !named; ++n)
            named = !dept.Name(n).trimmed().isEmpty();
        if (!named) without.insert(TDownloadItem::Department);
    }
    return without;
}

TSessions::TSessions(TProgramState &state, TLinkEngine &link, IOperator &op)
    : StateRef(state), Link(link), Operator(op) {
    ApplyModel = [this] { StateRef.ApplyModel(); };
}

void TSessions::SetDownloadTransfer(TDownloadItem item, TItemTransfer transfer) {
    DownloadTransfers[item] = std::move(transfer);
}

void TSessions::SetUploadItem(TUploadItem item, TUploadStep upload) {
    UploadSteps[item] = std::move(upload);
}

QString TSessions::DownloadItemName(TDownloadItem item, TLogoKind logo) const {
    const QStringList &names = StateRef.Texts.DownloadItemNames;
    switch (item) {
        case TDownloadItem::Tariff:
            return StateRef.Texts.MessageTexts.sTariffItem;
        case TDownloadItem::Cars:
            return StateRef.Texts.MessageTexts.sCarsItem;
        case TDownloadItem::ServiceInfo:
            return names.value(7);  // "Service Info"
        case TDownloadItem::Logo:
            return names.value(logo == TLogoKind::Tail ? 9 : 8);
        default:
            return names.value(int(item));
    }
}

QString TSessions::UploadItemName(TUploadItem item) const {
    return StateRef.Texts.UploadItemNames.value(int(item));
}

TTransferContext TSessions::Context() {
    TTransferContext c{StateRef, Link, Operator, EcrStatus};
    c.Known = KnownImage();
    return c;
}

void TSessions::StartKnownImage() {
    const int model = StateRef.Model.ModelNo;
    QString error;
    Known = {};
    // An image of another record width or price decimals is no image of this
    // register as it is now.
    if (!LoadKnownImage(StateRef, model, Known, error) ||
        Known.PriceDecimals != EcrStatus.PriceDecimals ||
        Known.NameWidth != ModelRow(model).NameWidth)
        Known = {};
    Known.ModelNo = model;
    Known.TypeCode = EcrStatus.TypeCode;
    Known.PriceDecimals = EcrStatus.PriceDecimals;
    Known.NameWidth = ModelRow(model).NameWidth;
    Known.Address = KnownAddress(StateRef);
    KeepingKnown = true;
}

void TSessions::ForgetKnownImage() {
    const TRegisterImage empty;
    Known.PLU = empty.PLU;
    Known.Departments = empty.Departments;
    Known.Recycling.clear();
    Known.Parameters.clear();
    Known.FastKeys.clear();
}

void TSessions::SaveKnown() {
    if (!KeepingKnown) return;
    KeepingKnown = false;
    Known.Taken = QDateTime::currentDateTime();
    QString error;
    if (!SaveKnownImage(StateRef, Known, error))
        Result.Warnings << Fill(StateRef.Texts.MessageTexts.sKnownImageNotSaved, error);
}

void TSessions::SaveKnownWithout(const TDownloadRequest &request) {
    TRegisterImage kept = Known;
    const TDownloadItems &items = request.Items;
    if (items.contains(TDownloadItem::PLU))
        for (auto at = kept.PLU.lowerBound(request.Range.First);
             at != kept.PLU.end() && at.key() <= request.Range.Last;)
            at = kept.PLU.erase(at);
    if (items.contains(TDownloadItem::Department)) kept.Departments.clear();
    if (items.contains(TDownloadItem::Recycling)) kept.Recycling.clear();
    if (items.contains(TDownloadItem::FastSaleButton)) kept.FastKeys.clear();
    // Every other item but the logo writes into the parameter memory.
    for (const TDownloadItem item :
         {TDownloadItem::Parameter, TDownloadItem::Vat, TDownloadItem::Message,
          TDownloadItem::Tariff, TDownloadItem::Cars, TDownloadItem::ServiceInfo})
        if (items.contains(item)) kept.Parameters.clear();
    // A failed save removes the stored image: then nothing is claimed.
    QString error;
    SaveKnownImage(StateRef, kept, error);
}

void TSessions::AbandonFourTimes() {
    for (int i = 0; i < 4; ++i) Link.Disconnect(TerminalId, true);
}

void TSessions::FailWith(const QString &line, TSessionFailure failure, TLinkResult link) {
    // A Cancel is a Cancel, whatever the step it ended made of it.
    Result.Failure = Link.Aborted() ? TSessionFailure::Cancelled : failure;
    Result.Link = link;
    // A transfer that showed its own error line has had the operator's OK: a
    // second line would not be seen.
    if (Operator.ProgressState() != TProgressState::Closed) Result.Messages << line;
    Operator.ShowStatus(true, line);
    Operator.WaitForOperator();
    EndSession();
}

void TSessions::EnterItem(int item, const QString &name) {
    Result.Item = item;
    Result.ItemName = name;
    Result.Progress = {};
}

void TSessions::LeaveItem(const TTransferContext &context) {
    Result.Sent += context.Progress.Sent;
    Result.Refused += context.Progress.Refused;
    Result.DoneNames << Result.ItemName;
    Result.Item = -1;
    Result.ItemName.clear();
    Result.Progress = {};
}

void TSessions::EndSession() {
    Operator.SetCancelHandler(nullptr);
    Link.ClosePort();
    Link.FirstTryBaud = -1;
    SaveKnown();
    // A trace that stopped half way is no record of the session: say so.
    if (const QString failure = Link.Trace().WriteFailureText(); !failure.isEmpty())
        Operator.Error(
            StateRef.Texts.MessageTexts.sTraceNotOpened.arg(Link.Trace().Path(), failure));
    for (const QString &warning : Result.Warnings) Operator.Information(warning);
}

bool TSessions::OpenSession(TKind kind) {
    const TMessageTexts &t = StateRef.Texts.MessageTexts;
    Result = {};
    if (kind == TKind::Download) Link.RetryInterval = Link.Timing.DownloadBlockReply;
    if (!OpenSessionPort(StateRef, Link, Operator)) {
        Result.Failure = TSessionFailure::PCSide;
        Result.Link = TLinkResult::PortClosed;
        return false;
    }

    Operator.SetCancelHandler([this] { Link.Abort(); });
    Operator.ShowProgress();
    Operator.ShowStatus(false, t.sConnect + "...");
    // The speed at which the register on this port answered last time is
    // tried first.
    const int remembered = RememberedSpeed(StateRef);
    Link.FirstTryBaud = remembered;
    if (const TLinkResult r = Link.Connect(TerminalId, false); r != TLinkResult::Ok) {
        if (kind != TKind::Test) AbandonFourTimes();
        const TConnectFailure why = DescribeConnectFailure(StateRef, Link);
        FailWith(why.Line, why.Failure, r);
        return false;
    }
    if (Link.AnsweredBaud >= 0 && Link.AnsweredBaud != remembered)
        RememberSpeed(StateRef, Link.AnsweredBaud);
    if (!StatusCheck()) return false;
    RememberReached(StateRef, ModelOfTypeCode(EcrStatus.TypeCode));
    // Prices travel as 32-bit numbers times 10^d: beyond four decimals a price
    // field cannot carry them, and such a register cannot be right.
    if (EcrStatus.PriceDecimals > MaxPriceDecimals) {
        AbandonFourTimes();
        FailWith(t.sBadPriceDecimals.arg(EcrStatus.PriceDecimals), TSessionFailure::BrokeOff,
                 TLinkResult::Invalid);
        return false;
    }
    if (!EcrStatus.TypeMatches) {
        AbandonFourTimes();
        FailWith(t.sRegisterTypeWrong, TSessionFailure::Refused, TLinkResult::Ok);
        return false;
    }
    if (kind != TKind::Test) StartKnownImage();
    return true;
}

bool TSessions::StatusCheck() {
    const TMessageTexts &t = StateRef.Texts.MessageTexts;
    Operator.ShowStatus(false, t.sCheckRegisterStatus + "...");
    Operator.SetTotal(0);
    // The request carries BlockData as the identity read left it.
    QByteArray block;
    if (const TLinkResult r = Link.ReadBlock(statusblock::Command, statusblock::Block, block);
        r != TLinkResult::Ok) {
        AbandonFourTimes();
        FailWith(t.sCheckRegisterStatus + t.sError, FailureOf(r), r);
        return false;
    }
    namespace sb = statusblock;
    const TByteView s(block);
    EcrStatus.PriceDecimals = s.U8(sb::PriceDecimals);
    EcrStatus.ReportCleared = s.U8(sb::ReportState) == 0;
    EcrStatus.NotOnSale = s.U8(sb::SaleState) == 0;
    EcrStatus.TypeCode = s.U8(sb::TypeCode);
    const int model = ModelOfTypeCode(EcrStatus.TypeCode);
    if (model >= 0) StateRef.Model.ModelNo = model;
    Result.ModelNo = StateRef.Model.ModelNo;
    EcrStatus.TypeMatches = StateRef.Model.AppliedModelNo == -1 ||
                            StateRef.Model.ModelNo == StateRef.Model.AppliedModelNo;
    EcrStatus.PLULockOnReport = s.U8(sb::PLULock) == 0;
    EcrStatus.SalesCount = s.U32le(sb::SalesCount);
    return true;
}

TSessionResult TSessions::Test() {
    // Any model is accepted while the Test runs; a Test that fails or is
    // cancelled puts back the model applied before it, so the model check of
    // the next transfer stays on.
    TModelState &model = StateRef.Model;
    const int appliedBefore = model.AppliedModelNo, modelBefore = model.ModelNo;
    const auto failed = [&] {
        model.AppliedModelNo = appliedBefore;
        model.ModelNo = modelBefore;
        return Result;
    };
    model.AppliedModelNo = -1;
    if (!OpenSession(TKind::Test)) return failed();
    const TMessageTexts &t = StateRef.Texts.MessageTexts;
    Operator.ShowStatus(false, t.Disconnect + "...");
    if (const TLinkResult r = Link.Disconnect(TerminalId, false); r == TLinkResult::Aborted) {
        AbandonFourTimes();
        FailWith(t.Disconnect + t.sError, TSessionFailure::Cancelled, r);
        return failed();
    }
    if (!KeepTestedModel) {
        Operator.CloseProgress();
        EndSession();
        return failed();
    }
    // The model must be kept in SYSTEM.CFG, or every later transfer would meet
    // "ECR Type is error." after the next start.
    TIniFile ini(StateRef.SettingsPath());
    if (!ini.WriteInteger(appkeys::Other, appkeys::Service, model.ModelNo)) {
        Operator.CloseProgress();
        EndSession();
        const QString line = t.sModelNotStored.arg(ini.FileName(), ini.LastError());
        Operator.Error(line);
        Result.Failure = TSessionFailure::PCSide;
        Result.Link = TLinkResult::Failed;
        Result.Messages << line;
        return failed();
    }
    model.SelectModel(model.ModelNo);
    if (UnlockCommands) UnlockCommands();
    ApplyModel();
    Operator.CloseProgress();
    EndSession();
    return Result;
}

// The on-sale and report checks of a download item; on a failing check the
// four abandoning disconnects go before its error line.
bool TSessions::CheckBeforeItem(TDownloadItem item) {
    const TMessageTexts &t = StateRef.Texts.MessageTexts;
    if (!ItemInfo(item).NeedsIdleRegister) return true;
    QString line;
    if (!EcrStatus.NotOnSale)
        line = t.sRegisterOnSale;
    else if (!EcrStatus.ReportCleared && (item != TDownloadItem::PLU || EcrStatus.PLULockOnReport))
        line = t.sReportNotCleared;
    if (line.isEmpty()) return true;
    AbandonFourTimes();
    FailWith(line, TSessionFailure::Refused, TLinkResult::Ok);
    return false;
}

TSessionResult TSessions::Download(const TDownloadRequest &asked) {
    PLUItemRan = false;
    // What the program has nothing of the operator's for is not sent; when
    // that leaves nothing, the register is not called at all.
    const TDownloadItems skipped =
        asked.CarriesOwnData ? TDownloadItems{} : ItemsWithoutData(StateRef, asked.Items);
    TDownloadRequest request = asked;
    request.Items = asked.Items.Without(skipped);
    if (!skipped.isEmpty() && request.Items.isEmpty()) {
        Result = {};
        Result.SkippedItems = skipped;
        return Result;
    }
    if (!OpenSession(TKind::Download)) {
        Result.SkippedItems = skipped;
        return Result;
    }
    Result.SkippedItems = skipped;
    if (CheckRegister)
        if (const QString line = CheckRegister(EcrStatus); !line.isEmpty()) {
            AbandonFourTimes();
            FailWith(line, TSessionFailure::Refused, TLinkResult::Ok);
            return Result;
        }
    // From the first write on, the image on the disk would claim too much
    // should this program end before the session does: it is saved now
    // without what this download is about to write, and the image kept
    // through the session is saved at its end.
    SaveKnownWithout(request);
    const TMessageTexts &t = StateRef.Texts.MessageTexts;
    for (const TDownloadItemInfo &info : DownloadItemTable) {
        const TDownloadItem item = info.Item;
        if (!request.Items.contains(item)) continue;
        const QString name = DownloadItemName(item, request.Logo);
        EnterItem(int(item), t.Download + name);
        if (!CheckBeforeItem(item)) return Result;
        if (item == TDownloadItem::PLU) PLUItemRan = true;
        Operator.ShowStatus(false, t.Download + name + "...");
        const auto transfer = DownloadTransfers.find(item);
        if (transfer == DownloadTransfers.end()) {
            AbandonFourTimes();
            FailWith(t.sItemNotSendable.arg(t.Download + name), TSessionFailure::PCSide,
                     TLinkResult::Failed);
            return Result;
        }
        TTransferContext context = Context();
        context.Range = request.Range;
        context.Items = request.Items;
        context.Logo = request.Logo;
        context.OwnBrackets = request.Items.size() >= 2;
        TLinkResult r = transfer->second(context);
        Result.Progress = context.Progress;
        Result.Messages << context.Messages;
        Result.Warnings << context.Warnings;
        // A Cancel during the transfer's own closing disconnect still stops the session.
        if (r == TLinkResult::Ok && Link.Aborted()) r = TLinkResult::Aborted;
        if (r != TLinkResult::Ok) {
            Result.Sent += context.Progress.Sent;
            Result.Refused += context.Progress.Refused;
            AbandonFourTimes();
            FailWith(PLUItemRan && r == TLinkResult::Busy ? t.sPLUReportNotCleared
                                                          : t.Download + name + t.sError + "!",
                     FailureOf(r), r);
            return Result;
        }
        Result.DownloadedItems.insert(item);
        LeaveItem(context);
    }
    if (request.Items.size() == 1) {
        Operator.ShowStatus(false, t.Disconnect + "...");
        if (const TLinkResult r = Link.Disconnect(TerminalId, false); r == TLinkResult::Aborted) {
            AbandonFourTimes();
            FailWith(t.Disconnect + t.sError, TSessionFailure::Cancelled, r);
            return Result;
        }
    }
    Operator.CloseProgress();
    EndSession();
    return Result;
}

namespace {

// A verified upload's reads for the length of its session: every block until
// two reads agree, and a block whose repeats all went unanswered asked for
// again (the reads are twice as many, and the operator asked for a sure copy).
class TVerifiedReads {
  public:
    TVerifiedReads(TLinkEngine &link, bool on)
        : Link(link), Confirm(link.ConfirmReads), Rounds(link.ReadRounds) {
        if (!on) return;
        Link.ConfirmReads = true;
        Link.ReadRounds = std::max(Rounds, VerifiedReadRounds);
    }
    ~TVerifiedReads() {
        Link.ConfirmReads = Confirm;
        Link.ReadRounds = Rounds;
    }

  private:
    static constexpr int VerifiedReadRounds = 3;
    TLinkEngine &Link;
    bool Confirm;
    int Rounds;
};

}  // namespace

TSessionResult TSessions::Upload(const TUploadRequest &request) {
    const auto finish = [this, &request] {
        Operator.CloseProgress();
        EndSession();
        Result.ReadsConfirmed = request.Verify && Result.Ok();
        return Result;
    };
    const TVerifiedReads verified(Link, request.Verify);
    if (!OpenSession(TKind::Upload)) return Result;
    const TMessageTexts &t = StateRef.Texts.MessageTexts;
    // What each item's table held before: a cancelled upload puts every one back.
    std::vector<std::function<void()>> restores;
    const auto cancelled = [&] {
        for (auto r = restores.rbegin(); r != restores.rend(); ++r)
            if (*r) (*r)();
        AbandonFourTimes();
        Result.Failure = TSessionFailure::Cancelled;
        Result.Link = TLinkResult::Aborted;
        return finish();
    };
    for (const TUploadItemInfo &info : UploadItemTable) {
        const TUploadItem item = info.Item;
        if (!request.Items.contains(item)) continue;
        const QString name = UploadItemName(item);
        EnterItem(int(item), t.Upload + name);
        const auto upload = UploadSteps.find(item);
        if (upload == UploadSteps.end()) {
            AbandonFourTimes();
            const QString line = t.sItemNotReadable.arg(t.Upload + name);
            Result.Failure = TSessionFailure::PCSide;
            Result.Link = TLinkResult::Failed;
            Result.Messages << line;
            Operator.ShowStatus(true, line);
            Operator.WaitForOperator();
            return finish();
        }
        const TUploadStep &step = upload->second;
        const std::function<void()> restore = step.Snapshot ? step.Snapshot() : nullptr;
        restores.push_back(restore);
        if (step.Prepare) step.Prepare();
        Operator.ShowStatus(false, t.Upload + name + "...");
        TTransferContext context = Context();
        context.Range = request.Range;
        const TLinkResult r = step.Transfer(context);
        Result.Progress = context.Progress;
        Result.Messages << context.Messages;
        Result.Warnings << context.Warnings;
        if (Link.Aborted()) return cancelled();
        if (r != TLinkResult::Ok) {
            if (restore) restore();
            AbandonFourTimes();
            const QString line = t.Upload + name + t.sError + "!";
            Result.Failure = FailureOf(r);
            Result.Link = r;
            Result.Messages << line;
            Operator.ShowStatus(true, line);
            Operator.WaitForOperator();
            return finish();
        }
        Result.UploadedItems.insert(item);
        LeaveItem(context);
    }
    Operator.ShowStatus(false, t.Disconnect + "...");
    if (Link.Disconnect(TerminalId, false) == TLinkResult::Aborted) return cancelled();
    return finish();
}
