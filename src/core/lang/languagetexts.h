#pragma once
// The shared texts a language file replaces: the numbered lists (entry n by
// key n of the list's section) and the messages of section "String".

#include <vector>

#include "languagefile.h"
#include "text/sharedtexts.h"

struct TNumberedSection {
    const char *Name;
    QStringList &(*List)(TSharedTexts &texts);
};
// Every numbered list, in the order a language file lists them.
const std::vector<TNumberedSection> &NumberedSections();

// The section of the messages.
inline const char *StringSection = "String";
// The section in which a language file may name its language ("Code", such
// as "pl"), for the texts of the system's standard dialogs.
inline const char *LanguageSection = "Language";

// Replaces every list entry and message that the file has a key for. Keys
// beyond a list's length are ignored; a missing key keeps the current text.
void ApplySharedTexts(const TLanguageFile &file, TSharedTexts &texts);

// Every key of the shared texts with its current text, as "key=text" lines
// under their section headers (a template for a translator).
QStringList SharedTextsTemplate(const TSharedTexts &texts);
