/*
 * Reads a folder of register table files into a TSDCard without changing anything, then turns that
 * card into messages or applies it. ReadSDCard sorts the ".hex" files by kind, refuses duplicates,
 * reads each up to a limit for its kind, checks its size, and imports it into copies of the
 * program's tables. It then works out SYSTEM.CFG as the import would leave it, keeping the old and
 * new contents and the register-setting changes. LoadSDData drives the whole import: it saves the
 * settings first and calls ApplySDCard only after that save succeeds, so a failed save leaves the
 * program's tables as they were.
 */
#include "sdcard.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include "fastkeys/fastkeystore.h"
#include "fastkeys/sdfastkeys.h"
#include "items/sdimport.h"
#include "session/programstate.h"
#include "settings/appsettings.h"
#include "settings/paramimage.h"
#include "settings/sdsystemset.h"
#include "text/operator.h"
#include "text/readfile.h"

namespace {

// At most this many problems (every field of a parameter image of erased
// memory fits) or changes are listed in one message box; a line after them
// says how many more there are.
constexpr int ListedProblems = 60;
constexpr int ListedChanges = 20;

// Bytes per fast-key entry; ReadLimit multiplies it by FastKeyCount.
constexpr int FastKeyEntrySize = 64;

// One row per kind: the file name without ".hex" and its record size. SDFileKind and RecordSize
// both search kKinds.
struct TKind {
    const char *Name;
    int RecordSize;  // a file is a whole number of these
};
constexpr TKind kKinds[] = {
    {"DEP", sdlayout::DeptRecordSize},   {"PLU", sdlayout::PLURecordSize},
    {"RECYCLE", sdlayout::RecySlotSize}, {"FASTKEY", FastKeyEntrySize},
    {"SYSTEMSET", ParamImageSize},
};

// Keeps the first `most` lines and, when more remain, adds one line with their count: 65 problems
// with most = 60 give 60 lines and a line saying 5.
QStringList Listed(const QStringList &lines, int most, const TMessageTexts &t) {
    QStringList out = lines.mid(0, most);
    if (lines.size() > most) out << t.sSDMoreProblems.arg(lines.size() - most);
    return out;
}

// The bytes a reader takes of a file of this kind at most (one more for the
// parameter image tells a file that is too long).
qint64 ReadLimit(const QString &kind, const TProgramState &state) {
    // The cast makes the product 64-bit whatever the type of PLUCount.
    if (kind == "PLU") return qint64(state.Model.PLUCount) * sdlayout::PLURecordSize;
    if (kind == "DEP") return sdlayout::DeptCount * sdlayout::DeptRecordSize;
    if (kind == "RECYCLE") return TRecyTable::Count * sdlayout::RecySlotSize;
    if (kind == "FASTKEY") return FastKeyCount * FastKeyEntrySize;
    // Only SYSTEMSET reaches here, because ReadSDCard passes only kinds from kKinds. One byte past
    // the image is read, so a longer file shows a size above ParamImageSize.
    return ParamImageSize + 1;
}

// An unknown kind gives 1, so every size is a whole number of its records.
int RecordSize(const QString &kind) {
    for (const TKind &k : kKinds)
        if (kind == QLatin1String(k.Name)) return k.RecordSize;
    return 1;
}

}  // namespace

QString SDFolderSetting(const TProgramState &state) {
    return TIniFile(state.SettingsPath()).ReadString(appkeys::Other, appkeys::DirStr, QString());
}

// The whole upper-cased name must match, so "plu.Hex" is PLU while "PLU_old.hex" gives an empty
// kind.
QString SDFileKind(const QString &fileName) {
    const QString upper = fileName.toUpper();
    for (const TKind &k : kKinds)
        if (upper == QLatin1String(k.Name) + ".HEX") return QLatin1String(k.Name);
    return QString();
}

// The backup comes before SYSTEM.CFG. When the file exists, no register setting changes and the
// content is the same, the list is empty.
QList<TFileToSave> TSDCard::SettingsFiles() const {
    QList<TFileToSave> files;
    if (SettingsExist && !SettingChanges.isEmpty()) files.append({BackupPath(), OldSettings});
    if (NewSettings != OldSettings || !SettingsExist) files.append({SettingsPath, NewSettings});
    return files;
}

TSDCard ReadSDCard(const TProgramState &state, const QString &folder) {
    const TMessageTexts &t = state.Texts.MessageTexts;
    TSDCard card;
    card.Folder = folder;
    card.SettingsPath = state.SettingsPath();
    const QDir dir(folder);
    // A missing folder is the card's only problem, so it is refused.
    if (!dir.exists()) {
        card.Problems << t.sFileNotRead.arg(folder, t.sNoSuchFolder);
        return card;
    }

    // Plain files only: a pipe or a device that happens to end in ".hex" is
    // no table, and reading it could wait for ever. In the order of their
    // names, as a Windows folder lists them, so that the result never depends
    // on how a Linux file system happens to order its entries.
    const QStringList files = dir.entryList({"*.hex"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    // Parallel lists: names[i] is the file for kinds[i].
    QStringList kinds, names;  // each kind met and the file that holds it
    for (const QString &name : files) {
        const QString kind = SDFileKind(name);
        if (kind.isEmpty()) {
            card.Ignored << name;
            continue;
        }
        // The first file of a kind stays in the lists and is still read below; the problem already
        // refuses the card.
        if (const qsizetype first = kinds.indexOf(kind); first >= 0) {
            card.Problems << t.sSDSameTable.arg(names[first], name, kind);
            continue;
        }
        kinds << kind;
        names << name;
    }

    // Both item tables are always present from here on and reset before any file fills them, so
    // ApplySDCard replaces both even when only one file was on the card.
    card.PLU.emplace(state.Tables.PLU);
    card.Dept.emplace(state.Tables.Dept);
    card.PLU->ResetGrid();
    card.Dept->ResetGrid();
    std::optional<TParamImage> image;
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        const QString &kind = kinds[i];
        const QString path = dir.filePath(names[i]);
        const TFileStart file = ReadFileStart(path, ReadLimit(kind, state));
        if (!file.Ok) {
            card.Problems << t.sFileNotRead.arg(path, file.Error);
            continue;
        }
        // An empty file is neither read nor a problem; when every file is empty, the card is
        // Empty.
        if (file.Bytes.isEmpty()) continue;  // holds nothing
        // The larger of the file's own size and the bytes read, so a file cut off at its limit is
        // judged by its full size.
        const qint64 size = std::max<qint64>(file.Size, file.Bytes.size());
        if (kind == "SYSTEMSET") {
            // A 3072-byte image read with a limit of 3073: a 3073-byte file reaches here with size
            // 3073 and is too long.
            if (size > ParamImageSize) {
                card.Problems << t.sSDSystemSetTooLong.arg(path, QString::number(size));
                continue;
            }
            if (size < ParamImageSize) {
                card.Problems << t.sSDSystemSetSize.arg(path, QString::number(size),
                                                        QString::number(ParamImageSize));
                continue;
            }
            // Only an image without problems counts as read; any problem refuses the card.
            image.emplace(state.Model.HeaderWidth, file.Bytes);
            const QStringList wrong = SystemSetProblems(*image, names[i], t);
            card.Problems << wrong;
            if (wrong.isEmpty()) card.Read << names[i];
            continue;
        }
        // With records of R bytes, a size of 2R passes and 2R + 10 is refused.
        if (size % RecordSize(kind) != 0) {
            card.Problems << t.sSDNotWholeRecords.arg(path, QString::number(size),
                                                      QString::number(RecordSize(kind)));
            continue;
        }
        QString error;
        bool ok = true;
        if (kind == "DEP") {
            ok = ImportSDDepartments(*card.Dept, path, &error);
        } else if (kind == "PLU") {
            ok = ImportSDPLU(*card.PLU, state.Model, path, &error);
        } else if (kind == "RECYCLE") {
            // Recycling and fast keys start as copies of the program's current tables, with no
            // reset.
            card.Recy.emplace(state.Tables.Recy);
            ok = ImportSDRecycling(*card.Recy, path, &error);
        } else {
            card.FastKeysEJ.emplace(state.FastKeys.FastKeysEJ);
            ok = ImportSDFastKeys(*card.FastKeysEJ, path, &error);
            // The raw bytes are kept only after a successful import of a file that was read whole
            // at 512 bytes.
            if (ok && size == 2 * 256 && file.Bytes.size() == size) card.FastKeyBlocks = file.Bytes;
        }
        if (ok)
            card.Read << names[i];
        else
            card.Problems << t.sFileNotRead.arg(path, error);
    }
    // Returns before SYSTEM.CFG is opened, so OldSettings and NewSettings stay empty for such a
    // card.
    if (card.Refused() || card.Empty()) return card;

    // SYSTEM.CFG as the import would leave it, without saving it: the
    // parameters, the fast sale buttons (they live there, as after an upload
    // of them) and the folder.
    QFile old(card.SettingsPath);
    // Decides whether a backup belongs in SettingsFiles.
    card.SettingsExist = old.exists();
    TIniFile ini(card.SettingsPath);
    if (ini.IsTooLarge()) {
        card.Problems << ini.LastError();
        return card;
    }
    card.OldSettings = ini.Content();
    // The writes below go into this batch. Discard at the end drops them, and only the captured
    // Content is kept.
    TIniFile::Batch batch(ini);
    if (image) StoreParameterImage(*image, ini);
    if (card.FastKeysEJ) {
        WriteFastKeysEJ(ini, *card.FastKeysEJ);
        if (card.FastKeyBlocks.size() == 2 * 256) {
            TFastKeyTables blocks;
            blocks.JournalRead = card.FastKeyBlocks;
            WriteFastKeyBlocksRead(ini, blocks, false);
        }
    }
    // SDFolderSetting reads this value back the next time.
    ini.WriteString(appkeys::Other, appkeys::DirStr, folder);
    card.NewSettings = ini.Content();
    // Changes to [Other], to the parameter image's section and to "Block" keys of the fast-keys
    // section are left out. Any other change counts as a register setting and makes LoadSDData ask
    // the operator.
    auto isSetting = [](const TIniFile::TChange &c) {
        auto is = [&](const QString &name) {
            return c.Section.compare(name, Qt::CaseInsensitive) == 0;
        };
        if (is(appkeys::Other) || is(paramimagekeys::Section)) return false;
        return !(is(fastkeykeys::FastKeysEJ) && c.Key.startsWith("Block", Qt::CaseInsensitive));
    };
    for (const TIniFile::TChange &c : ini.Changes())
        if (isSetting(c)) card.SettingChanges << c;
    batch.Discard();
    return card;
}

// The refusal's first line names the folder; at most 60 problems follow it.
QString SDRefusal(const TSDCard &card, const TMessageTexts &texts) {
    return (QStringList{texts.sSDRefused.arg(card.Folder)} +
            Listed(card.Problems, ListedProblems, texts))
        .join('\n');
}

// Each change is listed as section, key, old value and new value, at most 20 of them.
QString SDSettingsQuestion(const TSDCard &card, const TMessageTexts &texts) {
    QStringList lines;
    for (const TIniFile::TChange &c : card.SettingChanges)
        lines << texts.sSDSettingChange.arg(c.Section, c.Key, c.Old, c.New);
    return texts.sSDReplaceSettings.arg(
        QString::number(card.SettingChanges.size()), card.SettingsPath,
        Listed(lines, ListedChanges, texts).join('\n'), card.BackupPath());
}

// Replaces only what the card holds. The journal blocks are replaced only for a full 512-byte
// table.
void ApplySDCard(TProgramState &state, const TSDCard &card) {
    TItemTables &tables = state.Tables;
    if (card.PLU) tables.PLU = *card.PLU;
    if (card.Dept) tables.Dept = *card.Dept;
    if (card.Recy) tables.Recy = *card.Recy;
    if (card.FastKeysEJ) state.FastKeys.FastKeysEJ = *card.FastKeysEJ;
    if (card.FastKeyBlocks.size() == 2 * 256) state.FastKeys.JournalRead = card.FastKeyBlocks;
}

bool LoadSDData(TProgramState &state, const QString &folder, IOperator &op) {
    const TMessageTexts &t = state.Texts.MessageTexts;
    const TSDCard card = ReadSDCard(state, folder);
    if (card.Refused()) {
        op.Error(SDRefusal(card, t));
        return false;
    }
    if (card.Empty()) {
        QString text = t.sSDEmpty.arg(folder);
        if (!card.Ignored.isEmpty()) text += '\n' + t.sSDIgnored.arg(card.Ignored.join(", "));
        op.Information(text);
        return false;
    }
    // A No leaves both the disk and the tables unchanged.
    if (!card.SettingChanges.isEmpty() && !op.Confirm(SDSettingsQuestion(card, t))) return false;
    QString why;
    qsizetype failed = 0;
    const QList<TFileToSave> files = card.SettingsFiles();
    // `failed` is the index of the file that was not saved; QList::value gives an empty path when
    // it is out of range.
    if (!SaveFilesAtomically(files, &why, &failed)) {
        op.Error(t.sSettingsNotSaved.arg(files.value(failed).Path, why));
        return false;
    }
    ApplySDCard(state, card);
    // Ignored files are named only after the card was taken; for an empty card they are named in
    // the sSDEmpty box.
    if (!card.Ignored.isEmpty()) op.Information(t.sSDIgnored.arg(card.Ignored.join(", ")));
    return true;
}
