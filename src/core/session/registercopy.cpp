#include "registercopy.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>

#include "fastkeys/fastkeystore.h"
#include "items/itemfiles.h"
#include "items/records.h"
#include "link/blocklayouts.h"
#include "link/linkengine.h"
#include "model/model.h"
#include "session/imagetransfers.h"
#include "session/itemtransfers.h"
#include "session/paramtransfer.h"
#include "session/registry.h"
#include "session/sessions.h"
#include "session/staging.h"
#include "settings/inifile.h"
#include "settings/paramimage.h"
#include "text/byteview.h"
#include "text/helpers.h"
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
    // What a read into the copy learns of the register is known of it.
    copy->KnownHome = live.KnownHome.isEmpty() ? live.ProgramDir : live.KnownHome;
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

TImageParts PartsToBackUp(const TProgramState &live, const TDownloadRequest &download) {
    const TUploadItems items = ItemsToBackUp(download.Items);
    const int model = live.Model.ModelNo;
    const auto readable = [&](TUploadItem i) {
        return items.contains(i) && ModelHasItem(model, i);
    };
    TImageParts parts;
    if (readable(TUploadItem::PLU)) parts.PLU = download.Range;
    if (readable(TUploadItem::Department)) {
        // A download sends the departments with a name; the others it leaves.
        const TItemTable &dept = live.Tables.Dept;
        for (int n = 1; n <= std::min({8, dept.LastRow(), ModelRow(model).DeptCount}); ++n)
            if (!dept.Name(n).trimmed().isEmpty()) parts.Departments << n;
    }
    parts.Recycling = readable(TUploadItem::Recycling);
    parts.Parameters = readable(TUploadItem::Parameter);
    parts.FastKeys = readable(TUploadItem::FastSaleButton);
    return parts;
}

namespace {

const QString kFolderTime = "yyyy-MM-ddTHH-mm-ss";

// Makes a folder of `root` that did not exist before: the time's name, or
// the first free one of name-2, name-3 ... A folder another run has just made
// is never taken (mkdir fails on it). Empty when none could be made.
QString MakeNewFolder(const QString &root, const QDateTime &now) {
    if (!QDir().mkpath(root)) return QString();
    const QString base = WithTrailingSeparator(root) + now.toString(kFolderTime);
    for (int n = 1; n <= 1000; ++n) {
        const QString path = n == 1 ? base : base + QString("-%1").arg(n);
        if (QDir().mkdir(path)) return WithTrailingSeparator(path);
        if (!QFileInfo::exists(path)) return QString();  // not a name clash: no rights, no room
    }
    return QString();
}

TUploadItems ItemsOf(const TRegisterImage &image) {
    TUploadItems items;
    if (!image.PLU.isEmpty()) items.insert(TUploadItem::PLU);
    if (!image.Departments.isEmpty()) items.insert(TUploadItem::Department);
    if (!image.Recycling.isEmpty()) items.insert(TUploadItem::Recycling);
    if (!image.Parameters.isEmpty()) items.insert(TUploadItem::Parameter);
    if (!image.FastKeys.isEmpty()) items.insert(TUploadItem::FastSaleButton);
    return items;
}

void Describe(TBackup &b) {
    const TRegisterImage &image = b.Image;
    b.ModelNo = image.ModelNo;
    b.Taken = image.Taken.toString("yyyy-MM-dd HH:mm:ss");
    b.Items = ItemsOf(image);
    const TPLURange range = image.PLURange();
    b.RangeFirst = range.First;
    b.RangeLast = range.Last;
    b.Address = image.Address;
    b.EcrNo = image.EcrNo();
}

// The readable copies beside the image: the item file set of the tables read
// and a SYSTEM.CFG with the parameters and fast keys read. `created` collects
// the files made; `listed` the names the manifest is to list.
bool WriteReadableCopies(const TProgramState &live, const TBackup &b, IOperator &op,
                         QStringList &created, QStringList &listed, QString &error) {
    const TMessageTexts &t = live.Texts.MessageTexts;
    const TRegisterImage &image = b.Image;
    const QString settings = b.Dir + backupfiles::Settings;
    std::unique_ptr<TProgramState> copy = CopyState(live, b.Dir, error);
    if (QFileInfo::exists(settings)) created << settings;
    if (!copy) return false;
    listed << backupfiles::Settings;
    copy->Model.ModelNo = image.ModelNo;
    if (!image.Parameters.isEmpty() &&
        !StoreParameterImage(TParamImage(ModelRow(image.ModelNo).HeaderWidth, image.Parameters),
                             settings, &error))
        return false;
    if (!image.FastKeys.isEmpty()) {
        TIniFile ini(settings);
        TIniFile::Batch batch(ini);
        if (image.FastKeyBlocks() == 1) {
            ReadNineByteBlock(image.FastKeys, copy->FastKeys.FastKeys);
            WriteFastKeys(ini, copy->FastKeys.FastKeys);
        } else {
            for (int n = 0; n < 2; ++n)
                ReadJournalBlock(image.FastKeys.mid(n * TBlockData::Size, TBlockData::Size), n,
                                 copy->FastKeys.FastKeysEJ);
            WriteFastKeysEJ(ini, copy->FastKeys.FastKeysEJ);
        }
        if (!batch.Commit()) {
            error = ini.LastError();
            return false;
        }
    }
    const TItemFileSet files{!image.PLU.isEmpty(), !image.Departments.isEmpty(),
                             !image.Recycling.isEmpty()};
    if (!files.PLU && !files.Dept && !files.Recy) return true;
    const TRecordLayout l(image.ModelNo, image.NameWidth);
    const int d = image.PriceDecimals;
    TItemTables &tables = copy->Tables;
    for (auto it = image.PLU.cbegin(); it != image.PLU.cend(); ++it)
        if (it.key() <= tables.PLU.LastRow())
            StorePLURecord(tables.PLU, it.key(), l, d, TByteView::Of(it.value()));
    for (auto it = image.Departments.cbegin(); it != image.Departments.cend(); ++it)
        if (it.key() <= tables.Dept.LastRow())
            StoreDeptRecord(tables.Dept, it.key(), l, d, TByteView::Of(it.value()),
                            t.sDeptDefaultName);
    if (files.Recy) {
        const TByteView area = TByteView::Of(image.Recycling);
        const double factor = double(IntPower(10, d));
        for (int j = 1; j <= TRecyTable::Count; ++j) {
            TRecy &entry = tables.Recy.Entry(j);
            entry.No = QString::number(j);
            entry.Price = FormatNumber(
                area.I32le((j - 1) * recyclingslot::Size + recyclingslot::Price) / factor, 2);
        }
    }
    const QString plu = b.Dir + backupfiles::ItemSet;
    QStringList names;
    if (files.PLU) names << backupfiles::ItemSet;
    if (files.Dept) names << QFileInfo(WithExtension(plu, ".DEP")).fileName();
    if (files.Recy) names << QFileInfo(WithExtension(plu, ".RCY")).fileName();
    const bool written = WriteItemFiles(tables, plu, op, files);
    for (const QString &n : names)
        if (QFileInfo::exists(b.Dir + n)) created << b.Dir + n;
    if (!written) {
        error = t.sBackupNotWritten;
        return false;
    }
    listed << names;
    return true;
}

QString AboutText(const TProgramState &live, const TBackup &b) {
    QStringList items;
    for (const TUploadItemInfo &info : UploadItemTable)
        if (b.Items.contains(info.Item)) items << QLatin1String(info.CliName);
    QStringList depts;
    for (int n : b.Image.Departments.keys()) depts << QString::number(n);
    QString text;
    const auto line = [&text](const QString &key, const QString &value) {
        text += key + ": " + value + "\r\n";
    };
    line("Register", b.Address);
    line("Model", QString("%1 %2").arg(b.ModelNo).arg(live.Texts.ModelNames.value(b.ModelNo)));
    line("ECR No.", b.EcrNo > 0 ? QString::number(b.EcrNo) : QString("-"));
    line("Price decimals", QString::number(b.Image.PriceDecimals));
    line("Items", items.join(','));
    if (!b.Image.PLU.isEmpty())
        line("PLU range", QString("%1-%2").arg(b.RangeFirst).arg(b.RangeLast));
    if (!depts.isEmpty()) line("Departments", depts.join(','));
    line("Taken", b.Taken);
    text += "\r\nThe register's bytes are in the .bin files, listed in " + imagefiles::Manifest +
            "; a restore sends those. The other files are for reading only.\r\n";
    return text;
}

}  // namespace

TBackup BackupRegister(const TProgramState &live, TLinkEngine &link, IOperator &op,
                       const TDownloadRequest &download, const QString &root) {
    const TMessageTexts &t = live.Texts.MessageTexts;
    TBackup b;
    const TImageParts parts = PartsToBackUp(live, download);
    if (parts.Empty()) {
        b.Error = t.sBackupNothing;
        return b;
    }
    b.Dir = MakeNewFolder(root, QDateTime::currentDateTime());
    if (b.Dir.isEmpty()) {
        b.Error = t.sBackupFolderTaken.arg(root);
        return b;
    }
    // What this backup made, and only that, goes when it fails.
    QStringList created;
    const auto fail = [&](const QString &why) {
        for (const QString &f : created) QFile::remove(f);
        QDir().rmdir(b.Dir);
        b.Error = why;
        return b;
    };
    std::unique_ptr<TProgramState> session = live.CopyForSession();
    if (!ReadRegisterImage(*session, link, op, parts, b.Image).Ok()) return fail(t.sBackupNotRead);
    Describe(b);
    QString error;
    QStringList listed;
    if (!WriteReadableCopies(live, b, op, created, listed, error)) return fail(error);
    const QString about = b.Dir + backupfiles::About;
    const bool aboutWritten = SaveFileAtomically(about, AboutText(live, b).toUtf8(), &error);
    if (QFileInfo::exists(about)) created << about;
    if (!aboutWritten) return fail(t.sCannotSave.arg(about, error));
    listed << backupfiles::About;
    if (!SaveRegisterImage(b.Image, b.Dir, listed, created, error, t)) return fail(error);
    return b;
}

TBackup ReadBackup(const QString &dir, const TMessageTexts &t) {
    TBackup b;
    b.Dir = WithTrailingSeparator(dir);
    QString error;
    if (!LoadRegisterImage(b.Dir, b.Image, error, t)) {
        b.Error = error;
        return b;
    }
    Describe(b);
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

TRestoreResult RestoreBackup(const TProgramState &live, TLinkEngine &link, IOperator &op,
                             const TBackup &backup) {
    const TMessageTexts &t = live.Texts.MessageTexts;
    TRestoreResult result;
    const auto refuse = [&](const QString &why) {
        op.Error(why);
        result.Refusal = why;
        result.Session = SessionFailed(TSessionFailure::PCSide, TLinkResult::Failed, why);
        return result;
    };
    if (!backup.Ok()) return refuse(backup.Error);
    // The folder as it is now, not as it was listed.
    TRegisterImage image;
    QString error;
    if (!LoadRegisterImage(backup.Dir, image, error, t)) return refuse(error);
    std::unique_ptr<TProgramState> state = live.CopyForSession();
    // The register is held against the backup, not against the model applied.
    state->Model.AppliedModelNo = -1;
    QString mismatch;
    result.Session = WriteRegisterImage(*state, link, op, image, backup.Dir, &mismatch);
    result.Refusal = mismatch;
    return result;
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
        // The bytes the download sent against the blocks the read-back read.
        const bool journal = ModelRow(live.Model.ModelNo).FastKeys == TFastKeyLayout::Journal64;
        const QByteArray sent = FastKeyImageToSend(live.FastKeys, !journal);
        const QByteArray keysRead = journal ? copy.FastKeys.JournalRead : copy.FastKeys.NineRead;
        for (int i = 0; i < FastKeyCount; ++i) {
            ++c.Checked;
            const auto [at, size] = KeyBytes(journal, i);
            if (keysRead.size() == sent.size() && sent.mid(at, size) == keysRead.mid(at, size))
                continue;
            c.Keys = true;
            c.Differences << TRecordDifference{TUploadItem::FastSaleButton, t.sVerifyFastKeys,
                                               i + 1, t.sVerifyKey};
        }
        // The bytes after the last key (the nine-byte layout's 72..255) went
        // as the upload read them: they are compared too, named by offset.
        const int keysEnd =
            KeyBytes(journal, FastKeyCount - 1).first + KeyBytes(journal, FastKeyCount - 1).second;
        if (keysRead.size() == sent.size() && sent.mid(keysEnd) != keysRead.mid(keysEnd)) {
            int at = keysEnd;
            while (sent[at] == keysRead[at]) ++at;
            c.Keys = true;
            c.Differences << TRecordDifference{TUploadItem::FastSaleButton, t.sVerifyFastKeys, 0,
                                               t.sVerifyByte.arg(at)};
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
