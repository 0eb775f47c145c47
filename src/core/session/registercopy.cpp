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

// The fields of a PLU record that a download sends, named by the grid's titles.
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

// The first field in which two records differ; empty when they agree.
QString DifferingField(const QByteArray &a, const QByteArray &b, const QList<TField> &fields,
                       const TMessageTexts &t) {
    for (const TField &f : fields)
        if (a.mid(f.At, f.Size) != b.mid(f.At, f.Size)) return f.Name;
    return a == b ? QString() : t.sVerifyRecord;
}

QByteArray PLURecord(const TItemTable &plu, int row, const TRecordLayout &l, int d) {
    if (plu.Name(row).trimmed().isEmpty()) return QByteArray();  // cleared on the register
    QByteArray r(l.PLURecordSize(), '\0');
    BuildPLURecord(plu, row, l, d, TByteView(r));
    return r;
}

QByteArray DeptRecord(const TItemTable &dept, int row, const TRecordLayout &l, int d) {
    QByteArray r(l.DeptRecordSize(), '\0');
    BuildDeptRecord(dept, row, l, d, TByteView(r));
    return r;
}

// Where key i stands in the image of its layout.
std::pair<int, int> KeyBytes(bool journal, int i) {
    if (journal) return {256 * (i / 4) + 64 * (i % 4), 64};
    return {9 * i, 9};
}

struct TComparison {
    QList<int> PLURows;
    bool Dept = false, Recy = false, Params = false, Keys = false;
    QList<TRecordDifference> Differences;
    int Checked = 0;
    bool Any() const { return !PLURows.isEmpty() || Dept || Recy || Params || Keys; }
};

TComparison Compare(TProgramState &live, TProgramState &copy, const TDownloadItems &items,
                    const QList<int> &rows, int d) {
    const TMessageTexts &t = live.Texts.MessageTexts;
    TComparison c;
    const TRecordLayout l(live.Model.ModelNo, live.Model.NameWidth);
    if (items.contains(TDownloadItem::PLU)) {
        const QList<TField> fields = PLUFields(live.Tables.PLU, l);
        for (int row : rows) {
            if (live.Tables.PLU.IsRefused(row)) continue;  // the register never took it
            ++c.Checked;
            const QByteArray sent = PLURecord(live.Tables.PLU, row, l, d);
            const QByteArray read = PLURecord(copy.Tables.PLU, row, l, d);
            const QString field = DifferingField(sent, read, fields, t);
            if (field.isEmpty()) continue;
            c.PLURows << row;
            c.Differences << TRecordDifference{TUploadItem::PLU, "PLU", row, field};
        }
    }
    if (items.contains(TDownloadItem::Department)) {
        const QList<TField> fields = DeptFields(live.Tables.Dept, l);
        for (int n = 1; n <= std::min(8, live.Tables.Dept.LastRow()); ++n) {
            if (live.Tables.Dept.Name(n).trimmed().isEmpty() || live.Tables.Dept.IsRefused(n))
                continue;
            ++c.Checked;
            const QString field = DifferingField(DeptRecord(live.Tables.Dept, n, l, d),
                                                 DeptRecord(copy.Tables.Dept, n, l, d), fields, t);
            if (field.isEmpty()) continue;
            c.Dept = true;
            c.Differences << TRecordDifference{TUploadItem::Department, t.sVerifyDepartment, n,
                                               field};
        }
    }
    if (items.contains(TDownloadItem::Recycling)) {
        const QByteArray sent = BuildRecyclingArea(live.Tables.Recy, d);
        const QByteArray read = BuildRecyclingArea(copy.Tables.Recy, d);
        for (int j = 0; j < TRecyTable::Count; ++j) {
            ++c.Checked;
            const int at = j * recyclingslot::Size + recyclingslot::Price;
            if (sent.mid(at, 4) == read.mid(at, 4)) continue;
            c.Recy = true;
            c.Differences << TRecordDifference{TUploadItem::Recycling, t.sVerifyRecycling, j + 1,
                                               live.Texts.Recy.Titles.value(1)};
        }
    }
    const bool params =
        items.contains(TDownloadItem::Parameter) || items.contains(TDownloadItem::Vat) ||
        items.contains(TDownloadItem::Message) || items.contains(TDownloadItem::ServiceInfo);
    if (params) {
        // What the download wrote, against what the read-back read.
        const QByteArray sent = ReadAll(live.StagingDir() + staging::Para);
        const QByteArray read = ReadAll(copy.StagingDir() + staging::UpFun);
        const int blocks = int(std::max(sent.size(), read.size()) / TBlockData::Size);
        for (int n = 0; n < std::max(blocks, 1); ++n) {
            ++c.Checked;
            const QByteArray a = sent.mid(n * TBlockData::Size, TBlockData::Size);
            const QByteArray b = read.mid(n * TBlockData::Size, TBlockData::Size);
            if (!a.isEmpty() && a == b) continue;
            int at = 0;
            while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
            c.Params = true;
            c.Differences << TRecordDifference{TUploadItem::Parameter, t.sVerifyParameter, n,
                                               t.sVerifyByte.arg(at)};
        }
    }
    if (items.contains(TDownloadItem::FastSaleButton)) {
        // The bytes the download sent against the blocks the read-back read.
        const bool journal = ModelRow(live.Model.ModelNo).FastKeys == TFastKeyLayout::Journal64;
        const QByteArray sent = FastKeyImageToSend(live.FastKeys, !journal);
        const QByteArray read = journal ? copy.FastKeys.JournalRead : copy.FastKeys.NineRead;
        for (int i = 0; i < FastKeyCount; ++i) {
            ++c.Checked;
            const auto [at, size] = KeyBytes(journal, i);
            if (read.size() == sent.size() && sent.mid(at, size) == read.mid(at, size)) continue;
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
    auto readBack = [&](const TUploadItems &what, int from, int to, TCopyRun &run) {
        std::unique_ptr<TProgramState> copy = CopyState(live, scratch.path() + "/readback", error);
        if (!copy) {
            op.Error(error);
            return std::unique_ptr<TProgramState>();
        }
        run = RunUpload(*copy, link, op, what, from, to);
        return run.Ok ? std::move(copy) : std::unique_ptr<TProgramState>();
    };

    TCopyRun run;
    std::unique_ptr<TProgramState> copy = readBack(ItemsToBackUp(items), first, last, run);
    if (!copy) return result;
    TComparison first_ = Compare(live, *copy, items, rows, run.Decimals);
    result.Checked = first_.Checked;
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
    const int from = plu.isEmpty() ? first : plu.first(), to = plu.isEmpty() ? first : plu.last();
    copy = readBack(ReadBackItems(&first_, items), from, to, run);
    if (!copy) return result;
    TComparison second = Compare(live, *copy, again, plu, run.Decimals);
    result.ReadOk = true;
    result.Differences = second.Differences;
    for (int row : second.PLURows) live.Tables.PLU.SetRefused(row, true);
    for (const TRecordDifference &d : second.Differences)
        if (d.Kind == TUploadItem::Department) live.Tables.Dept.SetRefused(d.Record, true);
    return result;
}
