#include "registercopy.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>

#include "items/itemfiles.h"
#include "items/records.h"
#include "link/blocklayouts.h"
#include "link/linkengine.h"
#include "session/itemtransfers.h"
#include "session/paramtransfer.h"
#include "session/registry.h"
#include "session/sessions.h"
#include "session/staging.h"
#include "settings/inifile.h"
#include "text/byteview.h"
#include "text/operator.h"
#include "text/savefile.h"

namespace {

// Reads a file whole; empty when it cannot be read.
QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The register's price decimals as the last session's status block said.
struct TCopyRun {
    bool Ok = false;
    int Decimals = 2;
};

TCopyRun RunUpload(TProgramState &copy, TLinkEngine &link, IOperator &op, const TUploadItems &items,
                   int first, int last) {
    TSessions sessions(copy, link, op);
    RegisterItemTransfers(sessions);
    TCopyRun run;
    run.Ok = sessions.Upload({items, {first, last}}).Ok();
    run.Decimals = sessions.EcrStatus.PriceDecimals;
    return run;
}

const QString kModelKey = "Model", kItemsKey = "Items", kRangeKey = "PLU range",
              kTakenKey = "Taken";

}  // namespace

std::unique_ptr<TProgramState> CopyState(const TProgramState &live, const QString &dir,
                                         QString &error) {
    auto copy = std::make_unique<TProgramState>();
    copy->ProgramDir = WithTrailingSeparator(dir);
    if (!QDir().mkpath(copy->ProgramDir)) {
        error = live.Texts.MessageTexts.sFolderNotMade.arg(copy->ProgramDir);
        return nullptr;
    }
    const QByteArray settings = ReadAll(live.SettingsPath());
    if (!SaveFileAtomically(copy->SettingsPath(), settings, &error)) return nullptr;
    copy->PortNo = live.PortNo;
    copy->BaudIndex = live.BaudIndex;
    copy->PortDevice = live.PortDevice;
    copy->TraceFile = live.TraceFile;
    copy->TraceFailureShown = live.TraceFailureShown;
    copy->Texts = live.Texts;
    copy->Model = live.Model;
    copy->Tables.ApplyModel(copy->Model);
    copy->Tables.NewDocument();
    copy->FastKeys = TFastKeyTables{};
    return copy;
}

bool ReadRegister(TProgramState &copy, TLinkEngine &link, IOperator &op, const TUploadItems &items,
                  int first, int last) {
    return RunUpload(copy, link, op, items, first, last).Ok;
}

TUploadItems ItemsToBackUp(const TDownloadItems &download) {
    TUploadItems items;
    if (download.contains(TDownloadItem::PLU)) items.insert(TUploadItem::PLU);
    if (download.contains(TDownloadItem::Department)) items.insert(TUploadItem::Department);
    if (download.contains(TDownloadItem::Recycling)) items.insert(TUploadItem::Recycling);
    for (TDownloadItem i : {TDownloadItem::Parameter, TDownloadItem::Vat, TDownloadItem::Message,
                            TDownloadItem::ServiceInfo})
        if (download.contains(i)) items.insert(TUploadItem::Parameter);
    if (download.contains(TDownloadItem::FastSaleButton)) items.insert(TUploadItem::FastSaleButton);
    return items;
}

// ---- backup ----------------------------------------------------------------

QString DefaultBackupRoot(const TProgramState &state) {
    return state.ProgramDir + "backups/";
}

namespace {

QStringList ItemNames(const TUploadItems &items) {
    QStringList names;
    for (const TUploadItemInfo &info : UploadItemTable)
        if (items.contains(info.Item)) names << QLatin1String(info.CliName);
    return names;
}

}  // namespace

TBackup BackupRegister(const TProgramState &live, TLinkEngine &link, IOperator &op,
                       const TDownloadRequest &download, const QString &root) {
    const TMessageTexts &t = live.Texts.MessageTexts;
    TBackup b;
    b.Items = ItemsToBackUp(download.Items);
    b.ModelNo = live.Model.ModelNo;
    b.RangeFirst = download.Range.First;
    b.RangeLast = download.Range.Last;
    const QDateTime now = QDateTime::currentDateTime();
    b.Taken = now.toString("yyyy-MM-dd HH:mm:ss");
    // Two backups within a second get their own folders.
    QString name = now.toString("yyyy-MM-ddTHH-mm-ss");
    for (int n = 2; QFileInfo::exists(WithTrailingSeparator(root) + name); ++n)
        name = now.toString("yyyy-MM-ddTHH-mm-ss") + QString("-%1").arg(n);
    b.Dir = WithTrailingSeparator(WithTrailingSeparator(root) + name);
    if (b.Items.isEmpty()) {
        b.Error = t.sBackupNothing;
        return b;
    }
    const auto fail = [&](const QString &why) {
        QDir(b.Dir).removeRecursively();
        b.Error = why;
        return b;
    };
    QString error;
    std::unique_ptr<TProgramState> copy = CopyState(live, b.Dir, error);
    if (!copy) return fail(error);
    if (!ReadRegister(*copy, link, op, b.Items, b.RangeFirst, b.RangeLast))
        return fail(t.sBackupNotRead);
    const TItemFileSet files{b.Items.contains(TUploadItem::PLU),
                             b.Items.contains(TUploadItem::Department),
                             b.Items.contains(TUploadItem::Recycling)};
    if ((files.PLU || files.Dept || files.Recy) &&
        !WriteItemFiles(copy->Tables, b.Dir + backupfiles::ItemSet, op, files))
        return fail(t.sBackupNotWritten);
    const QString about =
        QString("%1: %2 %3\r\n%4: %5\r\n%6: %7-%8\r\n%9: %10\r\n")
            .arg(kModelKey, QString::number(b.ModelNo), live.Texts.ModelNames.value(b.ModelNo),
                 kItemsKey, ItemNames(b.Items).join(','), kRangeKey, QString::number(b.RangeFirst),
                 QString::number(b.RangeLast), kTakenKey, b.Taken);
    if (!SaveFileAtomically(b.Dir + backupfiles::About, about.toUtf8(), &error)) return fail(error);
    return b;
}

TBackup ReadBackup(const QString &dir, const TMessageTexts &t) {
    TBackup b;
    b.Dir = WithTrailingSeparator(dir);
    const QByteArray text = ReadAll(b.Dir + backupfiles::About);
    if (text.isEmpty()) {
        b.Error = t.sBackupNoDescription.arg(b.Dir + backupfiles::About);
        return b;
    }
    for (const QString &line : QString::fromUtf8(text).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) continue;
        const QString key = line.left(colon).trimmed(), value = line.mid(colon + 1).trimmed();
        if (key == kModelKey) {
            b.ModelNo = value.section(' ', 0, 0).toInt();
        } else if (key == kItemsKey) {
            for (const QString &n : value.split(',', Qt::SkipEmptyParts))
                for (const TUploadItemInfo &info : UploadItemTable)
                    if (n == QLatin1String(info.CliName)) b.Items.insert(info.Item);
        } else if (key == kRangeKey) {
            b.RangeFirst = value.section('-', 0, 0).toInt();
            b.RangeLast = value.section('-', 1, 1).toInt();
        } else if (key == kTakenKey) {
            b.Taken = value;
        }
    }
    if (b.Items.isEmpty() || b.ModelNo < 0 || b.RangeFirst < 1 || b.RangeLast < b.RangeFirst)
        b.Error = t.sBackupNotOurs.arg(b.Dir + backupfiles::About);
    return b;
}

QList<TBackup> ListBackups(const QString &root) {
    QList<TBackup> list;
    const QStringList dirs =
        QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    for (const QString &d : dirs) {
        TBackup b = ReadBackup(WithTrailingSeparator(root) + d);
        if (b.Ok()) list << b;
    }
    return list;
}

TSessionResult RestoreBackup(const TProgramState &live, TLinkEngine &link, IOperator &op,
                             const TBackup &backup) {
    TSessionResult refused;
    refused.Failure = TSessionFailure::PCSide;
    refused.Link = TLinkResult::Failed;
    if (!backup.Ok()) {
        op.Error(backup.Error);
        refused.Messages << backup.Error;
        return refused;
    }
    // The backup's folder is the program folder of the restore: its SYSTEM.CFG
    // holds the register's parameters as they were read.
    TProgramState state;
    state.ProgramDir = backup.Dir;
    // A backup is never written to: the copies of what the restore sends go
    // to the program's own staging folder.
    state.StagingHome = live.StagingHome.isEmpty() ? live.ProgramDir : live.StagingHome;
    // The fast sale buttons the backup read are in its SYSTEM.CFG.
    state.LoadStartSettings();
    state.PortNo = live.PortNo;
    state.BaudIndex = live.BaudIndex;
    state.PortDevice = live.PortDevice;
    state.TraceFile = live.TraceFile;
    state.Texts = live.Texts;
    state.Model = live.Model;
    state.Tables.ApplyModel(state.Model);
    state.Tables.NewDocument();
    if (backup.ModelNo != live.Model.ModelNo) {
        const QString line = live.Texts.MessageTexts.sBackupOtherModel.arg(
            backup.Dir, QString::number(backup.ModelNo),
            live.Texts.ModelNames.value(backup.ModelNo), QString::number(live.Model.ModelNo));
        op.Error(line);
        refused.Messages << line;
        return refused;
    }
    const bool tables = backup.Items.contains(TUploadItem::PLU) ||
                        backup.Items.contains(TUploadItem::Department) ||
                        backup.Items.contains(TUploadItem::Recycling);
    if (tables && !ReadItemFiles(state.Tables, backup.Dir + backupfiles::ItemSet, op))
        return refused;
    TDownloadRequest request;
    TDownloadItems &items = request.Items;
    if (backup.Items.contains(TUploadItem::PLU)) items.insert(TDownloadItem::PLU);
    if (backup.Items.contains(TUploadItem::Department)) items.insert(TDownloadItem::Department);
    if (backup.Items.contains(TUploadItem::Recycling)) items.insert(TDownloadItem::Recycling);
    if (backup.Items.contains(TUploadItem::FastSaleButton))
        items.insert(TDownloadItem::FastSaleButton);
    if (backup.Items.contains(TUploadItem::Parameter))
        for (TDownloadItem i : {TDownloadItem::Parameter, TDownloadItem::Vat,
                                TDownloadItem::Message, TDownloadItem::ServiceInfo})
            items.insert(i);
    request.Range = {backup.RangeFirst, std::min(backup.RangeLast, state.Model.PLUCount)};
    TSessions sessions(state, link, op);
    RegisterItemTransfers(sessions);
    return sessions.Download(request);
}

int EmptyRowsInRange(const TItemTable &plu, int first, int last) {
    int n = 0;
    for (int r = std::max(1, first); r <= std::min(last, plu.LastRow()); ++r)
        if (plu.Name(r).trimmed().isEmpty()) ++n;
    return n;
}

// ---- verify ----------------------------------------------------------------

namespace {

struct TField {
    QString Name;
    int At, Size;
};

// The named fields of a PLU record, by the grid's titles; the reserved bytes
// between them are named by their offset.
QList<TField> PLUFields(const TItemTable &plu, const TRecordLayout &l) {
    return {{plu.Title(pcBarcode), TRecordLayout::Barcode, 7},
            {plu.Title(pcName), TRecordLayout::Name, l.W},
            {plu.Title(pcPrice), l.Price(), 4},
            {plu.Title(pcDept), l.Dept(), 1},
            {plu.Title(pcStock), l.Stock(), 4},
            {plu.Title(pcRecycle), l.Recycle(), 1},
            {plu.Title(pcNo), l.Number(), 2},
            {plu.Title(pcAlcohol), l.Alcohol(), 1}};
}

QList<TField> DeptFields(const TItemTable &dept, const TRecordLayout &l) {
    return {{dept.Title(dcName), 0, l.W},
            {dept.Title(dcTax), l.DeptTax(), 1},
            {dept.Title(dcPrice), l.DeptPrice(), 4}};
}

// Where the bytes sent and the bytes read back first differ: the field that
// holds the first differing byte, or its offset in the record when no field
// is named there; empty when they agree.
QString DifferingField(const QByteArray &sent, const QByteArray &read, const QList<TField> &fields,
                       const TMessageTexts &t) {
    if (sent == read) return QString();
    qsizetype at = 0;
    while (at < sent.size() && at < read.size() && sent[at] == read[at]) ++at;
    for (const TField &f : fields)
        if (at >= f.At && at < f.At + f.Size) return f.Name;
    return t.sVerifyByte.arg(at);
}

// A read-back: the register's bytes as the upload's staging copies hold them.
struct TReadBack {
    QByteArray PLU, Dept, Recy;
    int FirstPLU = 1;  // the PLU range read began here
    int Decimals = 2;
};

// The `size` bytes at `at` of `bytes`; empty when they are not all there.
QByteArray Slice(const QByteArray &bytes, qsizetype at, qsizetype size) {
    return at >= 0 && at + size <= bytes.size() ? bytes.mid(at, size) : QByteArray();
}

QByteArray ReadPLURecord(const TReadBack &r, const TRecordLayout &l, int p) {
    const int k = l.PLUPerBlock();
    const int block = (p - 1) / k - (r.FirstPLU - 1) / k;
    return Slice(r.PLU, qsizetype(block) * TBlockData::Size + ((p - 1) % k) * l.PLURecordSize(),
                 l.PLURecordSize());
}

QByteArray ReadDeptRecord(const TReadBack &r, const TRecordLayout &l, int n) {
    const int per = l.DeptPerBlock();
    return Slice(r.Dept,
                 qsizetype((n - 1) / per) * TBlockData::Size + ((n - 1) % per) * l.DeptRecordSize(),
                 l.DeptRecordSize());
}

// One key's image: the key alone in an otherwise empty table.
template <typename Key>
QByteArray KeyImage(const std::array<Key, FastKeyCount> &keys, int i,
                    QByteArray (*image)(const std::array<Key, FastKeyCount> &)) {
    std::array<Key, FastKeyCount> one{};
    one[i] = keys[i];
    return image(one);
}

struct TComparison {
    QList<int> PLURows;
    bool Dept = false, Recy = false, Params = false, Keys = false;
    QList<TRecordDifference> Differences;
    int Checked = 0;
    bool Complete = true;  // every record compared was in the read-back
    bool Any() const { return !PLURows.isEmpty() || Dept || Recy || Params || Keys; }
};

// Compares what the download sent, byte for byte, with what the register gave
// back for every byte its upload carries: the whole PLU record (a cleared PLU
// only by its empty mark, the one byte a register keeps of it), the whole
// department record, the whole recycling area.
TComparison Compare(TProgramState &live, TProgramState &copy, const TReadBack &read,
                    const TDownloadItems &items, const QList<int> &rows) {
    const TMessageTexts &t = live.Texts.MessageTexts;
    const int d = read.Decimals;
    TComparison c;
    const TRecordLayout l(live.Model.ModelNo, live.Model.NameWidth);
    if (items.contains(TDownloadItem::PLU)) {
        const TItemTable &plu = live.Tables.PLU;
        const QList<TField> fields = PLUFields(plu, l);
        for (int row : rows) {
            if (plu.IsRefused(row)) continue;  // the register never took it
            ++c.Checked;
            QByteArray back = ReadPLURecord(read, l, row);
            if (back.isEmpty()) {
                c.Complete = false;
                continue;
            }
            QString field;
            if (plu.Name(row).trimmed().isEmpty()) {
                // Cleared: the register keeps the empty mark.
                if (uint8_t(back[0]) != 0xFF) field = t.sVerifyRecord;
            } else {
                QByteArray sent(l.PLURecordSize(), '\0');
                BuildPLURecord(plu, row, l, d, TByteView(sent));
                field = DifferingField(sent, back, fields, t);
            }
            if (field.isEmpty()) continue;
            c.PLURows << row;
            c.Differences << TRecordDifference{TUploadItem::PLU, "PLU", row, field};
        }
    }
    if (items.contains(TDownloadItem::Department)) {
        const TItemTable &dept = live.Tables.Dept;
        const QList<TField> fields = DeptFields(dept, l);
        for (int n = 1; n <= std::min(8, dept.LastRow()); ++n) {
            if (dept.Name(n).trimmed().isEmpty() || dept.IsRefused(n)) continue;
            ++c.Checked;
            const QByteArray back = ReadDeptRecord(read, l, n);
            if (back.isEmpty()) {
                c.Complete = false;
                continue;
            }
            QByteArray sent(l.DeptRecordSize(), '\0');
            BuildDeptRecord(dept, n, l, d, TByteView(sent));
            const QString field = DifferingField(sent, back, fields, t);
            if (field.isEmpty()) continue;
            c.Dept = true;
            c.Differences << TRecordDifference{TUploadItem::Department, t.sVerifyDepartment, n,
                                               field};
        }
    }
    if (items.contains(TDownloadItem::Recycling)) {
        const QByteArray sent = BuildRecyclingArea(live.Tables.Recy, d);
        if (read.Recy.size() < sent.size()) c.Complete = false;
        const QList<TField> slot{{live.Texts.Recy.Titles.value(1), recyclingslot::Price, 4}};
        for (int j = 0; j < TRecyTable::Count && c.Complete; ++j) {
            ++c.Checked;
            const qsizetype at = qsizetype(j) * recyclingslot::Size;
            const QString field = DifferingField(sent.mid(at, recyclingslot::Size),
                                                 read.Recy.mid(at, recyclingslot::Size), slot, t);
            if (field.isEmpty()) continue;
            c.Recy = true;
            c.Differences << TRecordDifference{TUploadItem::Recycling, t.sVerifyRecycling, j + 1,
                                               field};
        }
        // The bytes after the last package: record 0, by their offset in the area.
        const qsizetype tail = qsizetype(TRecyTable::Count) * recyclingslot::Size;
        if (c.Complete && sent.mid(tail) != read.Recy.mid(tail, sent.size() - tail)) {
            c.Recy = true;
            c.Differences << TRecordDifference{
                TUploadItem::Recycling, t.sVerifyRecycling, 0,
                DifferingField(sent, read.Recy.left(sent.size()), {}, t)};
        }
    }
    const bool params =
        items.contains(TDownloadItem::Parameter) || items.contains(TDownloadItem::Vat) ||
        items.contains(TDownloadItem::Message) || items.contains(TDownloadItem::ServiceInfo);
    if (params) {
        // What the download wrote, against what the read-back read.
        const QByteArray sent = ReadAll(live.StagingDir() + staging::Para);
        const QByteArray back = ReadAll(copy.StagingDir() + staging::UpFun);
        const int blocks = int(std::max(sent.size(), back.size()) / TBlockData::Size);
        for (int n = 0; n < std::max(blocks, 1); ++n) {
            ++c.Checked;
            const QByteArray a = sent.mid(n * TBlockData::Size, TBlockData::Size);
            const QByteArray b = back.mid(n * TBlockData::Size, TBlockData::Size);
            if (!a.isEmpty() && a == b) continue;
            int at = 0;
            while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
            c.Params = true;
            c.Differences << TRecordDifference{TUploadItem::Parameter, t.sVerifyParameter, n,
                                               t.sVerifyByte.arg(at)};
        }
    }
    if (items.contains(TDownloadItem::FastSaleButton)) {
        const bool journal = ModelRow(live.Model.ModelNo).FastKeys == TFastKeyLayout::Journal64;
        for (int i = 0; i < FastKeyCount; ++i) {
            ++c.Checked;
            const bool same = journal ? KeyImage(live.FastKeys.FastKeysEJ, i, JournalImage) ==
                                            KeyImage(copy.FastKeys.FastKeysEJ, i, JournalImage)
                                      : KeyImage(live.FastKeys.FastKeys, i, NineByteImage) ==
                                            KeyImage(copy.FastKeys.FastKeys, i, NineByteImage);
            if (same) continue;
            c.Keys = true;
            c.Differences << TRecordDifference{TUploadItem::FastSaleButton, t.sVerifyFastKeys,
                                               i + 1, t.sVerifyKey};
        }
    }
    return c;
}

TUploadItems ReadBackItems(const TComparison *previous, const TDownloadItems &items) {
    if (!previous) return ItemsToBackUp(items);
    TUploadItems read;
    if (!previous->PLURows.isEmpty()) read.insert(TUploadItem::PLU);
    if (previous->Dept) read.insert(TUploadItem::Department);
    if (previous->Recy) read.insert(TUploadItem::Recycling);
    if (previous->Params) read.insert(TUploadItem::Parameter);
    if (previous->Keys) read.insert(TUploadItem::FastSaleButton);
    return read;
}

// The read-back's sessions: a read-back that broke off is run again from a
// new connect, this many times in all, before the verification gives up.
constexpr int ReadBackSessions = 3;
// Rounds of each block read in a read-back (TLinkEngine::ReadRounds): a block
// whose repeats all went unanswered is asked for again before the session
// gives up on it.
constexpr int ReadBackRounds = 3;

// The link's read settings for the length of a read-back.
class TReadBackLink {
  public:
    TReadBackLink(TLinkEngine &link, bool confirm)
        : Link(link), Rounds(link.ReadRounds), Confirm(link.ConfirmReads) {
        Link.ReadRounds = ReadBackRounds;
        Link.ConfirmReads = confirm;
    }
    ~TReadBackLink() {
        Link.ReadRounds = Rounds;
        Link.ConfirmReads = Confirm;
    }

  private:
    TLinkEngine &Link;
    int Rounds;
    bool Confirm;
};

}  // namespace

TVerifyResult VerifyDownload(TProgramState &live, TLinkEngine &link, IOperator &op,
                             const TDownloadItems &items, int first, int last) {
    TVerifyResult result;
    // Items no upload reads back (tariffs, cars, logos) cannot be compared.
    if (ItemsToBackUp(items).isEmpty()) {
        result.ReadOk = true;
        return result;
    }
    QList<int> rows;
    for (int r = first; r <= std::min(last, live.Tables.PLU.LastRow()); ++r) rows << r;

    QString error;
    QTemporaryDir scratch;
    int readBacks = 0;
    // Reads `what` (PLUs from..to) into a state of its own; `confirm`: every
    // block until two reads agree.
    auto readBack = [&](const TUploadItems &what, int from, int to, bool confirm,
                        TReadBack &read) -> std::unique_ptr<TProgramState> {
        const TReadBackLink settings(link, confirm);
        for (int attempt = 1; attempt <= ReadBackSessions; ++attempt) {
            // A folder of its own for each, so no copy of an earlier one is read.
            std::unique_ptr<TProgramState> copy =
                CopyState(live, scratch.path() + QString("/readback%1").arg(++readBacks), error);
            if (!copy) {
                op.Error(error);
                return nullptr;
            }
            const TCopyRun run = RunUpload(*copy, link, op, what, from, to);
            if (run.Ok) {
                const QString dir = copy->StagingDir();
                read.PLU = ReadAll(dir + staging::UploadPLU);
                read.Dept = ReadAll(dir + staging::UploadDep);
                read.Recy = ReadAll(dir + staging::Recycle);
                read.FirstPLU = from;
                read.Decimals = run.Decimals;
                return copy;
            }
            if (link.Aborted()) break;
        }
        return nullptr;
    };

    TReadBack read;
    std::unique_ptr<TProgramState> copy = readBack(ItemsToBackUp(items), first, last, false, read);
    if (!copy) return result;
    TComparison first_ = Compare(live, *copy, read, items, rows);
    result.Checked = first_.Checked;
    if (!first_.Complete) return result;
    if (!first_.Any()) {
        result.ReadOk = true;
        return result;
    }

    // Everything that differed goes once more: the differing PLU rows alone,
    // the other items whole (they are a few blocks each).
    TDownloadItems again;
    if (!first_.PLURows.isEmpty()) again.insert(TDownloadItem::PLU);
    if (first_.Dept) again.insert(TDownloadItem::Department);
    if (first_.Recy) again.insert(TDownloadItem::Recycling);
    if (first_.Params)
        for (TDownloadItem i : {TDownloadItem::Parameter, TDownloadItem::Vat,
                                TDownloadItem::Message, TDownloadItem::ServiceInfo})
            if (items.contains(i)) again.insert(i);
    if (first_.Keys) again.insert(TDownloadItem::FastSaleButton);
    result.Resent = int(first_.Differences.size());

    const QList<int> plu = first_.PLURows;
    {
        TSessions sessions(live, link, op);
        RegisterItemTransfers(sessions);
        sessions.SetDownloadTransfer(
            TDownloadItem::PLU, [plu](TTransferContext &c) { return DownloadPLURows(c, plu); });
        TDownloadRequest resend;
        resend.Items = again;
        resend.Range = {first, last};
        if (!sessions.Download(resend).Ok()) return result;
    }
    // What still differs now is told: this read takes a block only when two
    // reads of it agree, so a block the line changed is not taken for one the
    // register holds.
    const int from = plu.isEmpty() ? first : plu.first(), to = plu.isEmpty() ? first : plu.last();
    copy = readBack(ReadBackItems(&first_, items), from, to, true, read);
    if (!copy) return result;
    TComparison second = Compare(live, *copy, read, again, plu);
    if (!second.Complete) return result;
    result.ReadOk = true;
    result.Differences = second.Differences;
    for (int row : second.PLURows) live.Tables.PLU.SetRefused(row, true);
    for (const TRecordDifference &d : second.Differences)
        if (d.Kind == TUploadItem::Department) live.Tables.Dept.SetRefused(d.Record, true);
    return result;
}
