#pragma once
// SYSTEM.CFG and the language file: INI files with the semantics of the Windows
// profile functions. Section and key names compare without regard to case,
// values lose their blanks and one pair of enclosing quotes when read, a new key
// is appended to its section, a new section to the file, and every line a write
// does not touch stays byte for byte as it was. Texts are Windows-1250.
//
// The file is read when the object is made and again before every write (or
// batch of writes), and a save reads it once more and puts this object's
// writes (of the batch) on what it holds then, so two users of the file never
// lose each other's keys. Programs writing the file at once (the sessions of a
// --registers run) take turns: the read, the change and the save hold a lock
// on the file's folder (TFileLock). Every write reaches the disk at once
// through an atomic replace (a temporary file renamed over the old one),
// unless a TIniFile::Batch is open, which saves once at its end. A file that does not parse cleanly
// is read as far as it makes sense. A value never spans lines (a line break is written as a blank).
// Lines end in CR LF, LF or CR, each line keeping its own.
//
// A file larger than MaxFileSize is not read: every value reads as its
// default, every write fails (LastError says why) and the file stays as it is.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class TIniFile {
  public:
    explicit TIniFile(const QString &path);
    // A store that lives in memory only and starts empty: reads see what was
    // written, saves succeed and touch no file (a discarded batch is kept).
    TIniFile();

    // No settings file of this program comes near this size (a full one holds
    // some tens of kilobytes).
    static constexpr qint64 MaxFileSize = 1024 * 1024;
    // The file was larger than MaxFileSize when it was last read.
    bool IsTooLarge() const { return TooLarge; }

    const QString &FileName() const { return Path; }

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    // Decimal, or hexadecimal with a "$" or "0x" prefix; anything else gives the default.
    int ReadInteger(const QString &section, const QString &key, int def) const;
    bool ReadBool(const QString &section, const QString &key, bool def) const;
    bool ValueExists(const QString &section, const QString &key) const;
    bool SectionExists(const QString &section) const;
    // Keys of a section in file order.
    QStringList ReadSection(const QString &section) const;

    // Each write returns false when the file could not be saved; the old file is
    // then left as it was and LastError() says why.
    // The value as it is (the header lines are read raw, blanks included).
    bool WriteString(const QString &section, const QString &key, const QString &value);
    // A text that ReadString must give back exactly: with blanks at its ends or
    // enclosing quotes it is written in double quotes.
    bool WriteText(const QString &section, const QString &key, const QString &text);
    bool WriteInteger(const QString &section, const QString &key, int value);
    bool WriteBool(const QString &section, const QString &key, bool value);
    bool DeleteKey(const QString &section, const QString &key);

    // The first five raw lines that contain "HeaderTxt" (with case), anywhere
    // in the file, in file order; each less its first 11 characters.
    QStringList ScanHeaderLines() const;

    QString LastError() const { return Error; }

    // A key whose value a write of the open batch changed: its value before
    // (Existed false for a new key) and after, as ReadString gives them.
    struct TChange {
        QString Section, Key;
        bool Existed = false;
        QString Old, New;
    };
    // The keys the open batch changed so far, in the order first written.
    const QList<TChange> &Changes() const { return ChangeList; }
    // The file as the store holds it now, saved or not.
    QByteArray Content() const;

    // Defers saving until the batch ends: many keys written in one save.
    class Batch {
      public:
        explicit Batch(TIniFile &ini) : Ini(ini) {
            if (Ini.BatchDepth++ == 0) {
                Ini.Load();
                Ini.ChangeList.clear();
                Ini.Pending.clear();
            }
        }
        ~Batch() {
            if (--Ini.BatchDepth == 0 && Ini.Dirty) Ini.Save();
        }
        // Saves what the batch wrote so far; false (and LastError) when that
        // failed, so an editor can say so and stay open.
        bool Commit() { return !Ini.Dirty || Ini.Save(); }
        // Forgets what the batch wrote: nothing is saved, and the store
        // holds the file as it is again.
        void Discard() {
            Ini.Dirty = false;
            Ini.Pending.clear();
            Ini.Load();
        }
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

      private:
        TIniFile &Ini;
    };

    // Writes the lines to disk now, on what the file holds by then (the
    // writes of the open batch made again on it); false (and LastError) when
    // that failed.
    bool Save();

  private:
    struct Found {
        int SectionLine = -1;  // line of "[section]"
        int KeyLine = -1;      // line of "key=value"
        int LastKeyLine = -1;  // last key line of the section (where a new key goes)
    };
    Found Find(const QString &section, const QString &key) const;
    void Load();
    bool Changed();
    // A write or a deletion of a key; applied to the lines it tells whether
    // they changed.
    struct TEdit {
        bool Delete = false;
        QString Section, Key;
        QByteArray Line;  // "key=value" as stored
    };
    bool Apply(const TEdit &edit, bool note);
    bool Edit(const TEdit &edit);
    bool SaveLines();
    QList<TEdit> Pending;  // the open batch's edits not yet saved

    QString Path;
    void InsertLine(int at, const QByteArray &line);
    void NoteChange(const QString &section, const QString &key, bool existed, const QString &old,
                    const QString &value);
    QList<TChange> ChangeList;

    QList<QByteArray> Lines;  // without their line ends
    QList<QByteArray> Ends;   // each line's own end ("\r\n", "\n", "\r", or none for a last line)
    QByteArray LineEnd = "\r\n";  // for lines we add
    bool TooLarge = false;
    bool MemoryOnly = false;
    qint64 FileSize = 0;  // when too large
    int BatchDepth = 0;
    bool Dirty = false;
    QString Error;
};
