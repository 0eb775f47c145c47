/*
 * Keeps, per register, the on-disk record of what the register is known to hold, and uses it to
 * work out what a download would change. Every path comes from AddressDir: a register with a name
 * uses registers/@NAME/, otherwise the percent-encoded port name. Under that folder sit one image
 * folder per model, the remembered speed and the time the register last answered. PlanChanges
 * compares the bytes the live tables would send against the loaded image, record by record and
 * area by area, and lists what differs. SpotCheckPLUs picks extra known PLUs to read back before
 * such a download.
 */
#include "knownimage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>
#include <algorithm>

#include "fastkeys/fastkeys.h"
#include "items/itemtables.h"
#include "items/records.h"
#include "link/blocklayouts.h"
#include "link/linkengine.h"
#include "model/model.h"
#include "session/itemtransfers.h"
#include "session/programstate.h"
#include "session/sessionport.h"
#include "settings/paramimage.h"
#include "text/byteview.h"
#include "text/helpers.h"
#include "text/savefile.h"
#include "text/sharedtexts.h"

namespace {

// Percent-encoded, so that COM3, /dev/ttyUSB0 and tcp://host:4001 each get
// a folder name of their own that no other address shares.
QString PortDir(const TProgramState &state) {
    // "~" is passed as an extra character to encode, so only letters, digits, "-", "." and "_"
    // stay as they are: "/dev/ttyUSB0" becomes "%2Fdev%2FttyUSB0". No port folder can therefore
    // start with "@".
    const QByteArray key = QUrl::toPercentEncoding(KnownAddress(state), QByteArray(), "~");
    return state.KnownImagesDir() + QString::fromLatin1(key) + '/';
}

// A register of the list is known by its name, wherever it is reached: "@"
// is percent-encoded in every address, so no address shares the folder.
QString NamedDir(const TProgramState &state, const QString &name) {
    return state.KnownImagesDir() + '@' + name + '/';
}

// A set RegisterName always wins, so a named register never reads or writes the port folder.
QString AddressDir(const TProgramState &state) {
    if (!state.RegisterName.isEmpty()) return NamedDir(state, state.RegisterName);
    return PortDir(state);
}

}  // namespace

// Moves the whole port folder, with its model folders, speed.txt and reached.txt. It does so only
// when the named folder is absent and the port folder exists, so an image already kept under the
// name is never overwritten. mkpath makes the parent so the rename has somewhere to go.
bool TakeOverPortImage(const TProgramState &state) {
    if (state.RegisterName.isEmpty()) return false;
    const QString named = AddressDir(state), port = PortDir(state);
    if (QFileInfo::exists(named) || !QFileInfo::exists(port)) return false;
    QDir().mkpath(state.KnownImagesDir());
    return QDir().rename(port, named);
}

QString KnownAddress(const TProgramState &state) {
    return SessionPortName(state);
}

QString KnownImageDir(const TProgramState &state, int modelNo) {
    return AddressDir(state) + QString("model%1/").arg(modelNo);
}

bool LoadKnownImage(const TProgramState &state, int modelNo, TRegisterImage &image,
                    QString &error) {
    const QString dir = KnownImageDir(state, modelNo);
    if (!LoadRegisterImage(dir, image, error, state.Texts.MessageTexts)) return false;
    // The manifest itself can name a different model than the folder it sits in. The image is
    // reset so the caller never keeps such data.
    if (image.ModelNo != modelNo) {
        error = state.Texts.MessageTexts.sImageManifestChanged.arg(dir + imagefiles::Manifest);
        image = TRegisterImage{};
        return false;
    }
    return true;
}

// Removes files one by one and leaves the folder in place. A file that is not there is simply
// skipped, because QFile::remove's result is ignored.
void RemoveKnownImage(const TProgramState &state, int modelNo) {
    const QString dir = KnownImageDir(state, modelNo);
    // The manifest first: without it nothing of the folder loads.
    QFile::remove(dir + imagefiles::Manifest);
    for (const QString &name : {imagefiles::PLU, imagefiles::Departments, imagefiles::Recycling,
                                imagefiles::Parameters, imagefiles::FastKeys})
        QFile::remove(dir + name);
}

bool SaveKnownImage(const TProgramState &state, const TRegisterImage &image, QString &error) {
    const QString dir = KnownImageDir(state, image.ModelNo);
    // The old files go first, so no file of an earlier image can sit beside the new ones.
    RemoveKnownImage(state, image.ModelNo);
    // An image holding nothing leaves the folder without a manifest, so a later LoadKnownImage
    // fails and nothing is trusted.
    if (image.HoldsNothing()) return true;
    if (!QDir().mkpath(dir)) {
        error = state.Texts.MessageTexts.sFolderNotMade.arg(dir);
        return false;
    }
    QStringList created;
    if (SaveRegisterImage(image, dir, {}, created, error, state.Texts.MessageTexts)) return true;
    // A half-written image must not load: the manifest goes (it may be the
    // old one's name over new files).
    RemoveKnownImage(state, image.ModelNo);
    return false;
}

int RememberedSpeed(const TProgramState &state) {
    QFile f(AddressDir(state) + knownfiles::Speed);
    // A missing file has size 0 and fails to open, giving -1. Any file over 64 bytes is not read
    // at all.
    if (f.size() > 64 || !f.open(QIODevice::ReadOnly)) return -1;
    bool ok = false;
    const int baud = f.readAll().trimmed().toInt(&ok);
    if (!ok) return -1;
    // The stored value is a baud rate, and the result is its index in BaudTable. A rate not in the
    // table gives -1, just like a missing file.
    const auto at = std::find(BaudTable.begin(), BaudTable.end(), baud);
    return at == BaudTable.end() ? -1 : int(at - BaudTable.begin());
}

void RememberSpeed(const TProgramState &state, int speedIndex) {
    // An index outside BaudTable writes nothing.
    if (speedIndex < 0 || speedIndex >= int(BaudTable.size())) return;
    const QString dir = AddressDir(state);
    if (!QDir().mkpath(dir)) return;
    // Only a hint for the next speed search: a failure costs the search its
    // first try, nothing else.
    SaveFileAtomically(dir + knownfiles::Speed,
                       QByteArray::number(BaudTable[size_t(speedIndex)]) + "\r\n", nullptr);
}

bool RememberReached(const TProgramState &state, int modelNo) {
    const QString dir = AddressDir(state);
    if (!QDir().mkpath(dir)) return false;
    // One line holds the ISO time in UTC, a space, the model number and CRLF. RegisterReached
    // reads it back in that order.
    const QByteArray line = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toLatin1() + ' ' +
                            QByteArray::number(modelNo) + "\r\n";
    return SaveFileAtomically(dir + knownfiles::Reached, line, nullptr);
}

TReached RegisterReached(const TProgramState &state, const QString &name) {
    QFile f(NamedDir(state, name) + knownfiles::Reached);
    if (f.size() > 64 || !f.open(QIODevice::ReadOnly)) return {};
    // simplified() drops the CRLF and collapses runs of whitespace, so the time is field 0 and the
    // model field 1. A missing field comes back empty and fails to parse.
    const QList<QByteArray> fields = f.readAll().simplified().split(' ');
    TReached r;
    r.Time = QDateTime::fromString(QString::fromLatin1(fields.value(0)), Qt::ISODate);
    bool ok = false;
    const int model = fields.value(1).toInt(&ok);
    // The model is kept only together with a valid time. A valid time can still come with ModelNo
    // -1 when the model field is bad.
    if (r.Time.isValid() && ok && model >= 0) r.ModelNo = model;
    return r;
}

bool RenameKnownRegister(const TProgramState &state, const QString &from, const QString &to) {
    const QString old = NamedDir(state, from), renamed = NamedDir(state, to);
    // Refuses when the names are equal, when the old name has no folder, or when the new name
    // already has one, so no kept data is merged or overwritten.
    if (from == to || !QFileInfo::exists(old) || QFileInfo::exists(renamed)) return false;
    return QDir().rename(old, renamed);
}

bool SameRecord(const QByteArray &a, const QByteArray &b) {
    // Records of different sizes, or empty ones, never match.
    if (a.size() != b.size() || a.isEmpty()) return false;
    const bool emptyA = uint8_t(a[0]) == 0xFF, emptyB = uint8_t(b[0]) == 0xFF;
    // Two empty records match whatever their remaining bytes hold; an empty record never matches a
    // filled one.
    if (emptyA || emptyB) return emptyA && emptyB;
    return a == b;
}

// ---- what a download would change ------------------------------------------

QByteArray PLURecordToSend(const TProgramState &state, int row, int decimals) {
    // The model's name width sets the record size, so the same row yields records of different
    // lengths on different models.
    const TRecordLayout l(state.Model.ModelNo, ModelRow(state.Model.ModelNo).NameWidth);
    const TItemTable &plu = state.Tables.PLU;
    // An empty row clears the PLU: the register then holds empty memory.
    if (plu.Name(row).trimmed().isEmpty()) return QByteArray(l.PLURecordSize(), char(0xFF));
    // Starts zeroed, so any byte BuildPLURecord leaves untouched goes out as 0.
    QByteArray record(l.PLURecordSize(), '\0');
    BuildPLURecord(plu, row, l, decimals, TByteView(record));
    return record;
}

// Unlike PLUs there is no empty marker: an unnamed row still gets a full record, and PlanChanges
// calls this only for named rows.
QByteArray DeptRecordToSend(const TProgramState &state, int row, int decimals) {
    const TRecordLayout l(state.Model.ModelNo, ModelRow(state.Model.ModelNo).NameWidth);
    QByteArray record(l.DeptRecordSize(), '\0');
    BuildDeptRecord(state.Tables.Dept, row, l, decimals, TByteView(record));
    return record;
}

// Each area that changes counts as one record, beside each PLU and department.
int TChangePlan::Records() const {
    return int(PLU.size() + Departments.size()) + (Recycling ? 1 : 0) + (Parameters ? 1 : 0) +
           (FastKeys ? 1 : 0);
}

namespace {

// The offset of the first byte where two records differ.
int FirstDifference(const QByteArray &a, const QByteArray &b) {
    // Stops at the shorter length, so when one record is a prefix of the other, or both are equal,
    // the result is the shorter size.
    int at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    return at;
}

// The lines of one table record that changes: field by field, as the grid
// shows the cells of the two records.
void RecordLines(const TProgramState &state, TKnownDifference::TKind kind, int number,
                 const QByteArray &held, const QByteArray &sent, int decimals,
                 QList<TKnownDifference> &out) {
    // Decodes both byte records into one-row scratch tables at row 1, so the values compare as the
    // formatted text the grid shows rather than as raw bytes.
    const bool plu = kind == TKnownDifference::PLU;
    const TRecordLayout l(state.Model.ModelNo, ModelRow(state.Model.ModelNo).NameWidth);
    const TGridTexts &texts = plu ? state.Texts.PLU : state.Texts.Dept;
    TItemTable was(plu ? TTableKind::PLU : TTableKind::Dept, &texts, 2);
    TItemTable will(plu ? TTableKind::PLU : TTableKind::Dept, &texts, 2);
    const QString defaultName = state.Texts.MessageTexts.sDeptDefaultName;
    if (plu) {
        StorePLURecord(was, 1, l, decimals, TByteView::Of(held));
        StorePLURecord(will, 1, l, decimals, TByteView::Of(sent));
    } else {
        StoreDeptRecord(was, 1, l, decimals, TByteView::Of(held), defaultName);
        StoreDeptRecord(will, 1, l, decimals, TByteView::Of(sent), defaultName);
    }
    const QString label = Fill(plu ? QString("PLU %1") : QString("department %1"), number);
    const bool heldEmpty = uint8_t(held[0]) == 0xFF, sentEmpty = uint8_t(sent[0]) == 0xFF;
    const auto add = [&](const QString &line) { out << TKnownDifference{kind, number, line}; };
    const QString heldName = was.Name(1).trimmed();
    // A PLU that was empty is reported as one "new item" line; its fields are not listed.
    if (plu && heldEmpty) {
        add(Fill(QString("%1: new item %2"), label, will.Name(1).trimmed()));
        return;
    }
    const QString named = heldName.isEmpty() ? label : label + ' ' + heldName;
    // Departments never reach this or the branch above, since only PLUs use the 0xFF empty marker.
    if (plu && sentEmpty) {
        add(named + ": cleared");
        return;
    }
    const QList<int> columns =
        plu ? QList<int>{pcBarcode, pcName, pcPrice, pcDept, pcStock, pcRecycle, pcAlcohol}
            : QList<int>{dcName, dcTax, dcPrice};
    bool any = false;
    // One line for each cell whose text changed, e.g. "PLU 17 MILK: Unit price 2.49 -> 2.59".
    for (int col : columns) {
        const QString a = was.Cell(1, col), b = will.Cell(1, col);
        if (a == b) continue;
        any = true;
        add(Fill(QString("%1: %2 %3 -> %4"), named, was.Title(col), a, b));
    }
    // Bytes no cell shows (reserved bytes, the bytes after a name).
    if (!any)
        add(Fill(QString("%1: %2"), named,
                 Fill(state.Texts.MessageTexts.sVerifyByte, FirstDifference(held, sent))));
}

}  // namespace

TChangePlan PlanChanges(const TProgramState &state, const TRegisterImage &known,
                        const TDownloadItems &items, const TPLURange &range) {
    TChangePlan plan;
    // Records are built with the image's price decimals, so their bytes are comparable with the
    // bytes the image holds.
    const int d = known.PriceDecimals;
    if (items.contains(TDownloadItem::PLU)) {
        // The range is clipped to the table's last row and starts at 1 at the lowest. With range
        // 0..500 and 120 rows, PLUs 1..120 are planned.
        const int last = std::min(range.Last, state.Tables.PLU.LastRow());
        for (int p = std::max(1, range.First); p <= last; ++p) {
            const QByteArray sent = PLURecordToSend(state, p, d);
            const auto held = known.PLU.constFind(p);
            // A stored record of another size, for instance after a name-width change, counts as
            // unknown and is sent.
            if (held == known.PLU.cend() || held->size() != sent.size()) {
                plan.PLU << p;
                ++plan.UnknownRecords;
                const QString name = state.Tables.PLU.Name(p).trimmed();
                plan.Differences << TKnownDifference{
                    TKnownDifference::PLU, p,
                    name.isEmpty() ? Fill(QString("PLU %1: not known"), p)
                                   : Fill(QString("PLU %1 %2: not known"), p, name)};
                continue;
            }
            ++plan.KnownRecords;
            // SameRecord treats two empty PLUs as equal even when their trailing bytes differ.
            if (SameRecord(*held, sent)) {
                ++plan.PLUAlreadyRight;
                continue;
            }
            plan.PLU << p;
            RecordLines(state, TKnownDifference::PLU, p, *held, sent, d, plan.Differences);
        }
        if (!plan.PLU.isEmpty()) plan.Items.insert(TDownloadItem::PLU);
    }
    if (items.contains(TDownloadItem::Department)) {
        const TItemTable &dept = state.Tables.Dept;
        // At most 8 departments, and no more than the table has or the model holds: a model with
        // DeptCount 4 plans departments 1..4.
        const int last = std::min({8, dept.LastRow(), ModelRow(state.Model.ModelNo).DeptCount});
        for (int n = 1; n <= last; ++n) {
            // A download sends the departments with a name; the others it leaves.
            if (dept.Name(n).trimmed().isEmpty()) continue;
            const QByteArray sent = DeptRecordToSend(state, n, d);
            const auto held = known.Departments.constFind(n);
            if (held == known.Departments.cend() || held->size() != sent.size()) {
                plan.Departments << n;
                ++plan.UnknownRecords;
                plan.Differences << TKnownDifference{TKnownDifference::Department, n,
                                                     Fill(QString("department %1: not known"), n)};
                continue;
            }
            ++plan.KnownRecords;
            // Departments are compared byte for byte, since they have no empty form.
            if (*held == sent) {
                ++plan.DepartmentsAlreadyRight;
                continue;
            }
            plan.Departments << n;
            RecordLines(state, TKnownDifference::Department, n, *held, sent, d, plan.Differences);
        }
        if (!plan.Departments.isEmpty()) plan.Items.insert(TDownloadItem::Department);
    }
    // The areas go whole, when any of their bytes differ.
    const auto area = [&](TDownloadItem item, TKnownDifference::TKind kind, const QString &name,
                          const QByteArray &held, const QByteArray &sent, bool &send) {
        // An area the image lacks is always sent and counted as unknown.
        if (held.isEmpty()) {
            ++plan.UnknownRecords;
            plan.Differences << TKnownDifference{kind, 0, name + ": not known"};
        } else {
            ++plan.KnownRecords;
            if (held == sent) return;
            const int at = FirstDifference(held, sent);
            const auto hex = [at](const QByteArray &bytes) {
                return at < bytes.size() ? QString::asprintf("0x%02x", uint8_t(bytes[at]))
                                         : QString("-");
            };
            plan.Differences << TKnownDifference{
                kind, at / TBlockData::Size,
                Fill(QString("%1: %2 %3 -> %4"), name,
                     Fill(state.Texts.MessageTexts.sVerifyByte, at), hex(held), hex(sent))};
        }
        send = true;
        plan.Items.insert(item);
    };
    if (items.contains(TDownloadItem::Recycling) && state.Tables.Recy.Given) {
        const QByteArray sent = BuildRecyclingArea(state.Tables.Recy, d);
        const QByteArray &held = known.Recycling;
        // Each package price is a 32-bit little-endian integer in its slot, shown divided by 10^d:
        // with d = 2, 249 reads 2.49. If only bytes outside the prices differ, the area is still
        // sent but no line is listed.
        if (!held.isEmpty() && held != sent) {
            // Package by package, as the recycling table shows them.
            ++plan.KnownRecords;
            for (int j = 0; j < TRecyTable::Count; ++j) {
                const qsizetype at = qsizetype(j) * recyclingslot::Size + recyclingslot::Price;
                const int64_t a = TByteView::Of(held).I32le(at), b = TByteView::Of(sent).I32le(at);
                if (a == b) continue;
                const double factor = double(IntPower(10, d));
                plan.Differences << TKnownDifference{
                    TKnownDifference::Recycling, j + 1,
                    Fill(QString("recycling %1: %2 %3 -> %4"), j + 1,
                         state.Texts.Recy.Titles.value(1), FormatNumber(a / factor, 2),
                         FormatNumber(b / factor, 2))};
            }
            plan.Recycling = true;
            plan.Items.insert(TDownloadItem::Recycling);
        } else {
            area(TDownloadItem::Recycling, TKnownDifference::Recycling, "recycling", held, sent,
                 plan.Recycling);
        }
    }
    // Parameter, VAT, message and service info share one parameter area, so they are planned as
    // one.
    TDownloadItems paramItems;
    for (TDownloadItem i : {TDownloadItem::Parameter, TDownloadItem::Vat, TDownloadItem::Message,
                            TDownloadItem::ServiceInfo})
        if (items.contains(i)) paramItems.insert(i);
    if (!paramItems.isEmpty()) {
        // The parameter download writes its groups over what the register holds.
        QByteArray sent;
        // The new groups are written over a copy of the known bytes, so groups not requested keep
        // the register's values. Without a known area, sent stays empty and area() counts it as
        // unknown.
        if (!known.Parameters.isEmpty()) {
            TParamImage image(ModelRow(state.Model.ModelNo).HeaderWidth, known.Parameters);
            BuildParameterImage(image, paramItems, state.SettingsPath());
            sent = image.Bytes();
        }
        bool send = false;
        if (!known.Parameters.isEmpty() && known.Parameters != sent) {
            // Field by field, as the settings name them.
            ++plan.KnownRecords;
            const int headerWidth = ModelRow(state.Model.ModelNo).HeaderWidth;
            for (const QString &line : ParamImageDifferences(known.Parameters, sent, headerWidth))
                plan.Differences << TKnownDifference{TKnownDifference::Parameter, 0,
                                                     "parameter: " + line};
            send = true;
            plan.Items.insert(TDownloadItem::Parameter);
        } else {
            area(TDownloadItem::Parameter, TKnownDifference::Parameter, "parameter",
                 known.Parameters, sent, send);
        }
        plan.Parameters = send;
        if (send) {
            // Parameter is cleared and re-added only if requested, so plan.Items carries exactly
            // the requested groups of the four.
            plan.Items.remove(TDownloadItem::Parameter);
            for (TDownloadItem i : {TDownloadItem::Parameter, TDownloadItem::Vat,
                                    TDownloadItem::Message, TDownloadItem::ServiceInfo})
                if (paramItems.contains(i)) plan.Items.insert(i);
        }
    }
    if (items.contains(TDownloadItem::FastSaleButton)) {
        // The fast-key image differs with the model's key layout.
        const bool nine = ModelRow(state.Model.ModelNo).FastKeys == TFastKeyLayout::Nine;
        area(TDownloadItem::FastSaleButton, TKnownDifference::FastKeys, "fast keys", known.FastKeys,
             FastKeyImageToSend(state.FastKeys, nine), plan.FastKeys);
    }
    return plan;
}

// ---- the spot check ----------------------------------------------------------

QList<int> SpotCheckPLUs(const TRegisterImage &known, const QList<int> &toWrite, int others,
                         quint32 seed) {
    // Records per block, 3 for wide records and 4 otherwise. With k = 4, PLUs 1–4 are block 0 and
    // 5–8 block 1.
    const int k = ModelRow(known.ModelNo).WideRecords ? 3 : 4;
    QSet<int> blocksTaken;
    for (int p : toWrite) blocksTaken.insert((p - 1) / k);
    // Known records in blocks of their own, spread over the whole range.
    QList<int> candidates;
    for (auto it = known.PLU.cbegin(); it != known.PLU.cend(); ++it)
        if (!blocksTaken.contains((it.key() - 1) / k)) candidates << it.key();
    // The same seed with the same image and list gives the same choice.
    QRandomGenerator random(seed);
    QList<int> chosen;
    // Stops at `others` or when the candidates run out, so fewer PLUs may come back.
    while (int(chosen.size()) < others && !candidates.isEmpty()) {
        const qsizetype i = qsizetype(random.bounded(quint32(candidates.size())));
        const int p = candidates[i];
        candidates.removeAt(i);
        // A candidate whose block was taken earlier in this loop is skipped, so each chosen PLU
        // has a block of its own.
        if (blocksTaken.contains((p - 1) / k)) continue;
        blocksTaken.insert((p - 1) / k);
        chosen << p;
    }
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}
