/*
 * Finds files by name in any letter case in a list of folders searched in order, and turns the
 * language setting, the program's name and the system locale into the file to read and its code.
 */
#include "languagechoice.h"

#include <QDir>
#include <QFileInfo>

QString FindFileAnyCase(const QString &dir, const QString &name) {
    if (dir.isEmpty()) return QString();
    const QDir d(dir);
    // The exact spelling is tried with a direct check, so the folder is listed only when that
    // fails. The listing includes hidden files in name order, so of two case variants the first by
    // name wins.
    if (QFileInfo(d.filePath(name)).isFile()) return d.filePath(name);
    const QStringList files = d.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &f : files)
        if (f.compare(name, Qt::CaseInsensitive) == 0) return d.filePath(f);
    return QString();
}

namespace {

QString FindInDirs(const QStringList &dirs, const QString &name) {
    for (const QString &dir : dirs)
        if (const QString path = FindFileAnyCase(dir, name); !path.isEmpty()) return path;
    return QString();
}

}  // namespace

TLanguageChoice ChooseLanguageFile(const QStringList &dirs, const QString &programName,
                                   const QString &setting, const QString &localeName) {
    const QString wanted = setting.trimmed().toLower();
    const auto ofCode = [&](const QString &code) -> TLanguageChoice {
        // A code names a file beside the program, never a path elsewhere.
        if (code.isEmpty() || code.contains(u'/') || code.contains(u'\\') || code.contains(u'.'))
            return {};
        const QString path = FindInDirs(dirs, programName + '.' + code + ".LNG");
        return path.isEmpty() ? TLanguageChoice{} : TLanguageChoice{path, code};
    };
    // Both "en" and "english" give the empty choice: no file, the built-in English texts.
    if (wanted == "en" || wanted == "english") return {};
    // Any other explicit setting is taken as a code; when its file is missing the result is
    // English, with no fall back to the program's own file.
    if (!wanted.isEmpty() && wanted != "auto") return ofCode(wanted);
    const QString own = FindInDirs(dirs, programName + ".LNG");
    if (!own.isEmpty()) return {own, QString()};
    // The locale name is cut at the first '_' and then at the first '-', so "pl_PL" and "pl-PL"
    // both give "pl". An empty locale gives an empty code and thus English.
    return ofCode(localeName.section(u'_', 0, 0).section(u'-', 0, 0).toLower());
}
