#pragma once
// The language file: texts that replace the program's built-in English ones,
// in the format of an INI file. It is only read, never written.
//
// Names of sections and keys compare without regard to case; a value loses
// the blanks at its ends and one pair of enclosing quotes, as the Windows
// profile functions read it; of two sections (or two keys of one section) of
// the same name the first counts. A translator's editor on Windows saves the
// file in Windows-1250; a file that is valid UTF-8, with or without a byte
// order mark, is read as UTF-8 (a Windows-1250 text with Polish letters
// never is). A value stays on its line: the two characters \n in it stand
// for a line break.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include "text/sharedtexts.h"

class TLanguageFile {
  public:
    enum class TEncoding { None, Windows1250, Utf8 };

    // An empty file: every lookup gives its default.
    TLanguageFile() = default;
    static TLanguageFile FromBytes(const QByteArray &bytes);
    // No path or a missing file is an empty one; so is one that cannot be read, and
    // then `error` (when given) says why, worded in `texts`.
    static TLanguageFile Load(const QString &path, QString *error = nullptr,
                              const TMessageTexts &texts = EnglishMessageTexts());

    bool IsEmpty() const { return Sections.isEmpty(); }
    TEncoding Encoding() const { return FileEncoding; }
    bool Contains(const QString &section, const QString &key) const;
    // The key's text, or `def` when the section or the key is missing. A key
    // with an empty value gives an empty text.
    QString Read(const QString &section, const QString &key, const QString &def) const;
    // The section's keys in file order (as the file spells them).
    QStringList Keys(const QString &section) const;
    // The sections in file order (as the file first spells them).
    QStringList SectionNames() const { return SectionOrder; }

    // Larger files are refused: no translation comes near this.
    static constexpr qint64 MaxSize = 4 * 1024 * 1024;

    // A text as a value that reads back as that text: line breaks as \n, and
    // in double quotes when the reading would lose blanks or quotes at its ends.
    static QString Value(const QString &text);

  private:
    struct TSection {
        QStringList Order;
        QHash<QString, QString> Values;  // by case-folded key
    };
    QHash<QString, TSection> Sections;  // by case-folded name
    QStringList SectionOrder;
    TEncoding FileEncoding = TEncoding::None;
};
