#pragma once
// Which language file the program reads.
//
// The program's own file is the program file's name with the extension
// ".LNG" in the program's folder ("veltrano.LNG"), whatever the letter case
// of the name. Translations that come with the program are named
// "veltrano.<code>.LNG" ("veltrano.pl.LNG"); they lie beside the program
// (in the build) or in share/veltrano/lang (installed). Each file is looked
// for in the given folders in order. The setting [Other] Language of
// SYSTEM.CFG chooses:
//   - "en": no file, the built-in English texts;
//   - a code such as "pl": the file of that code (none when it is missing);
//   - empty, absent or "auto": "veltrano.LNG" when there is one (a
//     translator's own file goes first), else the file of the system
//     locale's language when there is one, else English.

#include <QString>
#include <QStringList>

struct TLanguageChoice {
    QString Path;  // empty: no language file
    QString Code;  // the language of the standard dialogs; empty: English
};

// `programName` is the program file's name without its folder and extension;
// `localeName` the system locale's name ("pl_PL").
TLanguageChoice ChooseLanguageFile(const QStringList &dirs, const QString &programName,
                                   const QString &setting, const QString &localeName);

// The file in `dir` whose name is `name` in any letter case; the exact
// spelling goes first. Empty when there is none.
QString FindFileAnyCase(const QString &dir, const QString &name);
