/*
 * Saves a register image as one binary file per item plus a text manifest, and loads it back only
 * when the manifest and every file it lists are exactly as written. Saving writes each item the
 * image holds, adds a line per file with its size and SHA-256, and ends the manifest with the
 * SHA-256 of every line above. Loading first checks that last digest, then parses the key lines
 * and checks the register fields against the model table. It then reads each listed file and
 * compares its size and digest, and finally cuts the PLU and department bytes into records under
 * the numbers their ranges name. A process-wide digest cache, keyed by path and file identity,
 * spares rehashing a file that has not changed since it was last hashed.
 */
#include "registerimage.h"

#include <sys/stat.h>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include "link/blocklayouts.h"
#include "link/linkengine.h"
#include "model/model.h"
#include "session/programstate.h"
#include "settings/paramimage.h"
#include "text/byteview.h"
#include "text/helpers.h"
#include "text/savefile.h"
#include "text/sharedtexts.h"

namespace {

// The manifest's first line; a load refuses any manifest that does not begin with it followed by
// CRLF.
const QByteArray kTitle = "Veltrano register image 1";
// A load splits each line at its first ": ", so no key may contain one. kFile repeats once per
// file, while a repeated other key keeps only its last value.
const QString kModel = "Model", kTypeCode = "Type code", kDecimals = "Price decimals",
              kNameWidth = "Name width", kAddress = "Register", kEcrNo = "ECR No.",
              kTaken = "Taken", kPLUs = "PLU records", kDepts = "Department records",
              kFile = "File", kSelf = "Manifest SHA-256";
// Taken is written and parsed with this same format, in milliseconds and without a zone; text that
// does not parse back to a valid time makes the load fail.
const QString kTimeFormat = "yyyy-MM-ddTHH:mm:ss.zzz";

// Lowercase hex, because the digest is written into the manifest text and compared as text on
// loading.
QByteArray Sha256(const QByteArray &bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The digests of the image files this process has read, by the identity of
// the file they came from. One session loads its register's image several
// times (the plan, the session's start, the read-back), and hashing a large
// PLU file each time cost more than the rest of the load. Every write to a
// file changes its change time (which no program can set back) and every
// atomic save gives the name a new inode, so a file whose inode, size and
// change and modification times are those of the bytes hashed still holds
// those bytes.
struct TFileIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = -1;
    qint64 Modified = 0, Changed = 0;  // ns
    bool operator==(const TFileIdentity &) const = default;
};

// Fills `id` from fstat on the open descriptor, or returns false and leaves `id` untouched for
// handle -1 or a failed fstat. Times become nanoseconds: for example 10 s and 5 ns give
// 10000000005.
bool IdentityOf(int fd, TFileIdentity &id) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return false;
    id = {st.st_dev, st.st_ino, st.st_size,
          qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
          qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
    return true;
}

QMutex DigestsLock;
// Every access takes DigestsLock. Each entry maps a path to the identity its file had when hashed,
// and the hex digest.
QHash<QString, std::pair<TFileIdentity, QByteArray>> Digests;

// The SHA-256 of `bytes`, read from the open `file` whose identity before
// the read was `before`. A file written to during the read is hashed but not
// remembered.
QByteArray FileSha256(const QString &path, QFile &file, const TFileIdentity &before,
                      const QByteArray &bytes) {
    // The cache is used only when the identity after the read equals `before` and the size equals
    // the bytes read; otherwise the bytes are hashed and nothing is stored.
    TFileIdentity id;
    if (!IdentityOf(file.handle(), id) || !(id == before) || id.Size != bytes.size())
        return Sha256(bytes);
    {
        QMutexLocker lock(&DigestsLock);
        const auto it = Digests.constFind(path);
        // A hit needs the whole identity to match, so a new inode or new times under the same path
        // miss and are replaced below.
        if (it != Digests.constEnd() && it->first == id) return it->second;
    }
    const QByteArray digest = Sha256(bytes);
    QMutexLocker lock(&DigestsLock);
    // The cache is bounded by emptying it whole past 4096 paths, so later loads hash their files
    // afresh.
    if (Digests.size() > 4096) Digests.clear();
    Digests.insert(path, {id, digest});
    return digest;
}

// "1-10,12,15-16" for the numbers of `keys` (ascending).
QString Ranges(const QList<int> &keys) {
    // Joins runs of consecutive numbers. For example, keys {1,2,3,5,7,8} give "1-3,5,7-8": j runs
    // from 0 to 2, then i moves to 3. An empty list gives "", which ParseRanges reads back as no
    // numbers.
    QStringList parts;
    for (qsizetype i = 0; i < keys.size();) {
        qsizetype j = i;
        while (j + 1 < keys.size() && keys[j + 1] == keys[j] + 1) ++j;
        parts << (i == j ? QString::number(keys[i]) : QString("%1-%2").arg(keys[i]).arg(keys[j]));
        i = j + 1;
    }
    return parts.join(',');
}

// The numbers of "1-10,12"; false when the text does not read or is not
// ascending.
bool ParseRanges(const QString &text, QList<int> &keys) {
    // For example, "1-3,5" gives 1,2,3,5. An empty part, a number below 1, a range ending below
    // its start, or a part starting at or below the previous number ("3,2" or "1-3,3") all fail.
    keys.clear();
    if (text.isEmpty()) return true;
    for (const QString &part : text.split(',')) {
        bool ok1 = false, ok2 = false;
        const int a = part.section('-', 0, 0).toInt(&ok1);
        const int b = part.contains('-') ? part.section('-', 1, 1).toInt(&ok2) : a;
        // The span limit of 100000 per part keeps a manifest from expanding into a huge list.
        if (!ok1 || (part.contains('-') && !ok2) || a < 1 || b < a || b - a > 100000) return false;
        if (!keys.isEmpty() && a <= keys.last()) return false;
        for (int n = a; n <= b; ++n) keys << n;
    }
    return true;
}

// QMap iterates in ascending key order, the same order as Ranges(keys()), so on loading record i
// lies at offset i × record size.
QByteArray Joined(const QMap<int, QByteArray> &records) {
    QByteArray all;
    for (const QByteArray &r : records) all += r;
    return all;
}

}  // namespace

// 64-byte department records on models with wide records, 32 on the others.
int TRegisterImage::DeptRecordSize() const {
    return ModelRow(ModelNo).WideRecords ? 64 : 32;
}

// One block for the nine-key layout, two for any other.
int TRegisterImage::FastKeyBlocks() const {
    return ModelRow(ModelNo).FastKeys == TFastKeyLayout::Nine ? 1 : 2;
}

int TRegisterImage::EcrNo() const {
    if (Parameters.size() != ParamImageSize) return 0;
    const TParamLayout l(ModelRow(ModelNo).HeaderWidth);
    // The byte's offset depends on the model's header width. The byte counts from zero, so byte 0
    // gives register 1; a parameter image of the wrong size, including an empty one, gives 0.
    return uint8_t(Parameters[l.EcrNo()]) + 1;
}

int TRegisterImage::EmptyPLUs() const {
    int n = 0;
    for (const QByteArray &r : PLU)
        if (!r.isEmpty() && uint8_t(r[0]) == 0xFF) ++n;
    return n;
}

TPLURange TRegisterImage::PLURange() const {
    // {1, 0}: a range whose last number lies below its first, for no records.
    if (PLU.isEmpty()) return {1, 0};
    return {PLU.firstKey(), PLU.lastKey()};
}

// Item files are saved first, then `alsoListed` is read for its digests, and the manifest is
// written last. If a save fails midway, an older manifest left in the folder no longer matches the
// files already overwritten, and a load reports the image changed.
bool SaveRegisterImage(const TRegisterImage &image, const QString &dir,
                       const QStringList &alsoListed, QStringList &created, QString &error,
                       const TMessageTexts &t) {
    const QString folder = WithTrailingSeparator(dir);
    QList<std::pair<QString, QByteArray>> files;
    // Only items the image holds get a file and a File line; loading then requires a file for
    // exactly those items.
    if (!image.PLU.isEmpty()) files.append({imagefiles::PLU, Joined(image.PLU)});
    if (!image.Departments.isEmpty())
        files.append({imagefiles::Departments, Joined(image.Departments)});
    if (!image.Recycling.isEmpty()) files.append({imagefiles::Recycling, image.Recycling});
    if (!image.Parameters.isEmpty()) files.append({imagefiles::Parameters, image.Parameters});
    if (!image.FastKeys.isEmpty()) files.append({imagefiles::FastKeys, image.FastKeys});

    QByteArray manifest = kTitle + "\r\n";
    const auto line = [&manifest](const QString &key, const QString &value) {
        manifest += (key + ": " + value + "\r\n").toUtf8();
    };
    line(kAddress, image.Address);
    line(kModel, QString::number(image.ModelNo));
    line(kTypeCode, QString::number(image.TypeCode));
    line(kDecimals, QString::number(image.PriceDecimals));
    line(kNameWidth, QString::number(image.NameWidth));
    // The ECR number line is written for the reader only; LoadRegisterImage does not read it back.
    line(kEcrNo, QString::number(image.EcrNo()));
    line(kTaken, image.Taken.toString(kTimeFormat));
    line(kPLUs, Ranges(image.PLU.keys()));
    line(kDepts, Ranges(image.Departments.keys()));
    for (const auto &[name, bytes] : files) {
        const QString path = folder + name;
        // Checked before saving, so that `created` lists only files this call made; saving again
        // over the same folder adds none.
        const bool existed = QFileInfo::exists(path);
        if (!SaveFileAtomically(path, bytes, &error)) {
            error = t.sCannotSave.arg(path, error);
            return false;
        }
        if (!existed) created << path;
        // The digest comes from the bytes in memory, the same bytes just handed to the save.
        line(kFile, QString("%1 %2 %3").arg(name).arg(bytes.size()).arg(QString(Sha256(bytes))));
    }
    // A file that cannot be read stops the save before the manifest is written, but item files
    // already saved stay, and `created` still lists them.
    for (const QString &name : alsoListed) {
        QFile f(folder + name);
        if (!f.open(QIODevice::ReadOnly)) {
            error = t.sCannotRead.arg(folder + name, f.errorString());
            return false;
        }
        const QByteArray bytes = f.readAll();
        line(kFile, QString("%1 %2 %3").arg(name).arg(bytes.size()).arg(QString(Sha256(bytes))));
    }
    // The digest covers everything appended so far, title included, and is computed before its own
    // line is added.
    manifest += (kSelf + ": " + Sha256(manifest) + "\r\n").toUtf8();
    const QString path = folder + imagefiles::Manifest;
    const bool existed = QFileInfo::exists(path);
    if (!SaveFileAtomically(path, manifest, &error)) {
        error = t.sCannotSave.arg(path, error);
        return false;
    }
    if (!existed) created << path;
    return true;
}

bool LoadRegisterImage(const QString &dir, TRegisterImage &image, QString &error,
                       const TMessageTexts &t) {
    const QString folder = WithTrailingSeparator(dir);
    const QString manifestPath = folder + imagefiles::Manifest;
    // The image is cleared first; on a failure it may still hold the fields parsed before the
    // failure.
    image = TRegisterImage{};
    QFile mf(manifestPath);
    if (!mf.exists()) {
        error = t.sImageNoManifest.arg(manifestPath);
        return false;
    }
    // A manifest is a few hundred bytes; anything far larger is none.
    if (mf.size() > 64 * 1024 || !mf.open(QIODevice::ReadOnly)) {
        error = t.sImageManifestChanged.arg(manifestPath);
        return false;
    }
    const QByteArray text = mf.readAll();
    const auto changed = [&] {
        error = t.sImageManifestChanged.arg(manifestPath);
        return false;
    };
    // The last line holds the SHA-256 of everything before it.
    const QByteArray selfKey = (kSelf + ": ").toUtf8();
    // `at` points to the CRLF before the digest line. For example, in "T\r\nA: 1\r\nManifest
    // SHA-256: h\r\n" the body runs up to and including the CRLF after "A: 1", and `self` is
    // "h\r\n". Anything after the digest line makes the comparison fail.
    const qsizetype at = text.lastIndexOf("\r\n" + selfKey);
    if (!text.startsWith(kTitle + "\r\n") || at < 0 || !text.endsWith("\r\n")) return changed();
    const QByteArray body = text.left(at + 2);
    const QByteArray self = text.mid(at + 2 + selfKey.size());
    if (self != Sha256(body) + "\r\n") return changed();

    QMap<QString, QString> values;
    QList<QStringList> listed;  // name, size, hash
    const QList<QByteArray> lines = body.split('\n');
    // Starts at 1 to skip the title. The empty element left after the final line break is skipped
    // below.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString l = QString::fromUtf8(lines[i]).chopped(lines[i].endsWith('\r') ? 1 : 0);
        if (l.isEmpty()) continue;
        const qsizetype colon = l.indexOf(": ");
        if (colon < 0) return changed();
        const QString key = l.left(colon), value = l.mid(colon + 2);
        if (key == kFile) {
            const QStringList f = value.split(' ');
            if (f.size() != 3) return changed();
            listed << f;
        } else {
            values.insert(key, value);
        }
    }
    // A key that is missing yields an empty string, whose toInt fails, so all four fields must be
    // present and numeric.
    bool ok[4] = {};
    image.ModelNo = values.value(kModel).toInt(&ok[0]);
    image.TypeCode = values.value(kTypeCode).toInt(&ok[1]);
    image.PriceDecimals = values.value(kDecimals).toInt(&ok[2]);
    image.NameWidth = values.value(kNameWidth).toInt(&ok[3]);
    image.Address = values.value(kAddress);
    image.Taken = QDateTime::fromString(values.value(kTaken), kTimeFormat);
    QList<int> plus, depts;
    // NameWidth must equal the model's, so PLURecordSize fits the records. Departments above the
    // model's count are refused; PLU numbers are bounded only by ParseRanges.
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || image.ModelNo < 0 || image.ModelNo >= ModelCount ||
        image.NameWidth != ModelRow(image.ModelNo).NameWidth || image.PriceDecimals < 0 ||
        !image.Taken.isValid() || !ParseRanges(values.value(kPLUs), plus) ||
        !ParseRanges(values.value(kDepts), depts) ||
        (!depts.isEmpty() && depts.last() > ModelRow(image.ModelNo).DeptCount))
        return changed();

    // Every file as listed: present, of its size and digest.
    QMap<QString, QByteArray> contents;
    for (const QStringList &f : listed) {
        const QString path = folder + f[0];
        QFile file(path);
        // A name containing a separator is refused, so a listed file can only be one directly
        // inside the folder.
        if (f[0].contains('/') || f[0].contains('\\') || !file.exists()) {
            error = t.sImageFileMissing.arg(manifestPath, f[0]);
            return false;
        }
        bool sizeOk = false;
        const qint64 size = f[1].toLongLong(&sizeOk);
        // The size is compared before opening, so a file of the wrong size is never read.
        if (!sizeOk || file.size() != size || !file.open(QIODevice::ReadOnly)) {
            error = t.sImageFileChanged.arg(manifestPath, f[0]);
            return false;
        }
        TFileIdentity before;
        // If fstat fails, `before` keeps Size -1. That can never equal a real identity, so
        // FileSha256 then hashes the file without caching it.
        IdentityOf(file.handle(), before);
        const QByteArray bytes = file.readAll();
        if (bytes.size() != size || FileSha256(path, file, before, bytes) != f[2].toLatin1()) {
            error = t.sImageFileChanged.arg(manifestPath, f[0]);
            return false;
        }
        contents.insert(f[0], bytes);
    }
    // Each item's file holds exactly the records the manifest names.
    const auto item = [&](const QString &name, qsizetype size, QByteArray &into) {
        // An item with no records must have no file; one with records must have a file of exactly
        // count × record size. For example, 3 PLUs with NameWidth 24 need 3 × 64 = 192 bytes.
        if (size == 0) return !contents.contains(name);
        if (!contents.contains(name) || contents[name].size() != size) return false;
        into = contents[name];
        return true;
    };
    QByteArray pluBytes, deptBytes;
    const int R = image.PLURecordSize(), D = image.DeptRecordSize();
    // The manifest gives no count for these three items: their file's presence decides, and its
    // size is then fixed.
    const bool recy = contents.contains(imagefiles::Recycling),
               params = contents.contains(imagefiles::Parameters),
               keys = contents.contains(imagefiles::FastKeys);
    if (!item(imagefiles::PLU, plus.size() * R, pluBytes) ||
        !item(imagefiles::Departments, depts.size() * D, deptBytes) ||
        !item(imagefiles::Recycling, recy ? recyclingslot::Blocks * TBlockData::Size : 0,
              image.Recycling) ||
        !item(imagefiles::Parameters, params ? ParamImageSize : 0, image.Parameters) ||
        !item(imagefiles::FastKeys, keys ? image.FastKeyBlocks() * TBlockData::Size : 0,
              image.FastKeys))
        return changed();
    // The i-th PLU number gets the i-th slice. For example, numbers {1,2,5} with R = 64 give PLU 5
    // bytes 128 to 191.
    for (qsizetype i = 0; i < plus.size(); ++i) image.PLU.insert(plus[i], pluBytes.mid(i * R, R));
    for (qsizetype i = 0; i < depts.size(); ++i)
        image.Departments.insert(depts[i], deptBytes.mid(i * D, D));
    return true;
}
