#include "changeddownload.h"

#include <QSet>
#include <algorithm>

#include "fastkeys/fastkeys.h"
#include "items/records.h"
#include "link/blocklayouts.h"
#include "link/linkengine.h"
#include "model/model.h"
#include "session/itemtransfers.h"
#include "session/paramtransfer.h"
#include "session/programstate.h"
#include "session/sessions.h"
#include "settings/paramimage.h"
#include "text/helpers.h"
#include "text/operator.h"

namespace {

// Known PLU records outside the blocks about to be written that the spot
// check reads besides.
constexpr int SpotCheckOthers = 8;

}  // namespace

TKnownChanges KnownChanges(const TProgramState &state, const TDownloadRequest &request) {
    TKnownChanges k;
    const QString advice = Fill(state.Texts.MessageTexts.sNoKnownImage, KnownAddress(state));
    QString error;
    if (!LoadKnownImage(state, state.Model.ModelNo, k.Image, error) ||
        k.Image.NameWidth != ModelRow(state.Model.ModelNo).NameWidth) {
        k.Why = advice;
        return k;
    }
    k.Since = k.Image.Taken;
    k.Plan = PlanChanges(state, k.Image, request.Items, request.Range);
    // An image that holds none of these records says nothing about them.
    k.Known = k.Plan.KnownRecords > 0;
    if (!k.Known) k.Why = advice;
    return k;
}

namespace {

// The spot check, run once the register's status is known and before the
// first write. Empty when the register holds what the image says; otherwise
// the error line (and `d.Differs` names the record when one differs).
QString SpotCheck(TSessions &sessions, TLinkEngine &link, const TEcrStatus &status,
                  TChangedDownload &d, quint32 seed, TLinkResult &readResult) {
    const TMessageTexts &t = sessions.State().Texts.MessageTexts;
    const TRegisterImage &known = d.Changes.Image;
    const TChangePlan &plan = d.Changes.Plan;
    const auto differs = [&](const QString &what) {
        d.Differs = what;
        // What the program knew of the register is no longer true.
        sessions.ForgetKnownImage();
        return Fill(t.sRegisterNotAsKnown, what);
    };
    if (status.PriceDecimals != known.PriceDecimals)
        return differs(Fill(QString("the price decimals (%1 -> %2)"), known.PriceDecimals,
                            status.PriceDecimals));
    QByteArray data;
    const auto read = [&](int command, int block) {
        link.BlockData.Clear();
        ++d.SpotReads;
        return link.ReadBlock(command, block, data);
    };
    const auto readFailed = [&](TLinkResult r) {
        readResult = r;
        return t.sCheckRegisterStatus + t.sError;
    };

    // Reads the blocks holding `numbers` (records of `size` bytes, `per` a
    // block) and compares every record the image holds in them.
    const auto checkBlocks = [&](int command, const QList<int> &numbers, int per, int size,
                                 const QMap<int, QByteArray> &held, const char *what,
                                 bool (*same)(const QByteArray &, const QByteArray &)) -> QString {
        QSet<int> blocks;
        for (int n : numbers) blocks.insert((n - 1) / per);
        QList<int> ordered(blocks.begin(), blocks.end());
        std::sort(ordered.begin(), ordered.end());
        for (int b : ordered) {
            if (const TLinkResult r = read(command, b); r != TLinkResult::Ok) return readFailed(r);
            for (int j = 0; j < per; ++j) {
                const int n = b * per + j + 1;
                const auto record = held.constFind(n);
                if (record == held.cend()) continue;
                ++d.SpotChecked;
                if (!same(*record, data.mid(j * size, size)))
                    return differs(Fill(QString("%1 %2"), QString(what), n));
            }
        }
        return QString();
    };
    const TRecordLayout l(known.ModelNo, known.NameWidth);
    QList<int> plus = plan.PLU;
    plus += SpotCheckPLUs(known, plan.PLU, SpotCheckOthers, seed);
    if (QString line = checkBlocks(itemcmd::PLURead, plus, l.PLUPerBlock(), l.PLURecordSize(),
                                   known.PLU, "PLU", SameRecord);
        !line.isEmpty())
        return line;
    if (!plan.Departments.isEmpty())
        if (QString line =
                checkBlocks(itemcmd::DeptRead, plan.Departments, l.DeptPerBlock(),
                            l.DeptRecordSize(), known.Departments, "department",
                            [](const QByteArray &a, const QByteArray &b) { return a == b; });
            !line.isEmpty())
            return line;
    // The areas about to be overwritten, block by block.
    const auto area = [&](bool sending, const QByteArray &held, int command,
                          const QString &name) -> QString {
        if (!sending || held.isEmpty()) return QString();
        ++d.SpotChecked;
        for (int b = 0; b < int(held.size() / TBlockData::Size); ++b) {
            if (const TLinkResult r = read(command, b); r != TLinkResult::Ok) return readFailed(r);
            if (data.leftJustified(TBlockData::Size, '\0', true) != TBlockData::Nth(held, b))
                return differs(name);
        }
        return QString();
    };
    if (QString line = area(plan.Recycling, known.Recycling, itemcmd::RecycleRead, "recycling");
        !line.isEmpty())
        return line;
    if (QString line = area(plan.Parameters, known.Parameters, paramcmd::Read, "parameter");
        !line.isEmpty())
        return line;
    return area(plan.FastKeys, known.FastKeys, fastkeycmd::Read, "fast keys");
}

}  // namespace

TChangedDownload DownloadChanges(TSessions &sessions, const TDownloadRequest &request,
                                 quint32 seed) {
    TChangedDownload d;
    TProgramState &state = sessions.State();
    d.Changes = KnownChanges(state, request);
    if (!d.Changes.Known) {
        d.Refusal = d.Changes.Why;
        return d;
    }
    const TChangePlan &plan = d.Changes.Plan;
    // Nothing differs: the register is not called at all.
    if (plan.Empty()) return d;

    const QList<int> plu = plan.PLU, depts = plan.Departments;
    sessions.SetDownloadTransfer(
        TDownloadItem::PLU, [plu](TTransferContext &c) { return DownloadCheckedPLURows(c, plu); });
    sessions.SetDownloadTransfer(TDownloadItem::Department, [depts](TTransferContext &c) {
        return DownloadDepartmentRows(c, depts);
    });
    TDownloadRequest changed = request;
    changed.Items = plan.Items;
    TLinkResult spotRead = TLinkResult::Ok;
    sessions.CheckRegister = [&](const TEcrStatus &status) {
        return SpotCheck(sessions, sessions.LinkEngine(), status, d, seed, spotRead);
    };
    d.Session = sessions.Download(changed);
    // The sessions serve the next download whole again.
    sessions.CheckRegister = nullptr;
    sessions.SetDownloadTransfer(TDownloadItem::PLU, DownloadPLU);
    sessions.SetDownloadTransfer(TDownloadItem::Department, DownloadDepartments);
    if (!d.Differs.isEmpty())
        d.Refusal = Fill(state.Texts.MessageTexts.sRegisterNotAsKnown, d.Differs);
    // A spot check that could not read broke off like any read.
    if (spotRead != TLinkResult::Ok && !d.Session.Cancelled()) {
        d.Session.Failure = FailureOf(spotRead);
        d.Session.Link = spotRead;
    }
    return d;
}
