/*
 * Ties the shared texts to language file sections. A fixed table pairs each numbered section name
 * with an accessor to its list, and the message key table points into the message texts.
 * ApplySharedTexts reads every entry through TLanguageFile::Read with the current text as its
 * default. SharedTextsTemplate writes the same sections and keys through TLanguageFile::Value, so
 * a template read back applies the texts it was made from.
 */
#include "languagetexts.h"
#include "text/helpers.h"

const std::vector<TNumberedSection> &NumberedSections() {
    using T = TSharedTexts;
    // Built once, on the first call. The names are the headers as a file spells them, and their
    // order is the template's order.
    static const std::vector<TNumberedSection> sections = {
        {"PLU Titles", [](T &t) -> QStringList & { return t.PLU.Titles; }},
        {"Deptment Titles", [](T &t) -> QStringList & { return t.Dept.Titles; }},
        {"Recy Titles", [](T &t) -> QStringList & { return t.Recy.Titles; }},
        {"Fasttitle", [](T &t) -> QStringList & { return t.Fast.Titles; }},
        {"Tarifftitle", [](T &t) -> QStringList & { return t.TariffTitles; }},
        {"TariffDes", [](T &t) -> QStringList & { return t.TariffDes; }},
        {"Carstitle", [](T &t) -> QStringList & { return t.Cars.Titles; }},
        {"DownloadItem Tips", [](T &t) -> QStringList & { return t.DownloadItemNames; }},
        {"UploadItem Tips", [](T &t) -> QStringList & { return t.UploadItemNames; }},
        {"CaptionItem Titles", [](T &t) -> QStringList & { return t.ModelNames; }},
        {"FastEJ Titles", [](T &t) -> QStringList & { return t.FastEJTitles; }},
    };
    return sections;
}

void ApplySharedTexts(const TLanguageFile &file, TSharedTexts &texts) {
    for (const TNumberedSection &s : NumberedSections()) {
        QStringList &list = s.List(texts);
        // Keys run from "0" up to the list's current length minus one. A list never grows from the
        // file, and higher keys are never read.
        for (int n = 0; n < list.size(); ++n)
            list[n] = file.Read(s.Name, QString::number(n), list[n]);
    }
    for (const TLanguageKey &k : MessageLanguageKeys()) {
        // Each key holds a member pointer, so the assignment replaces that message in the texts in
        // place.
        QString &text = texts.MessageTexts.*k.Text;
        text = file.Read(StringSection, k.Key, text);
    }
}

QStringList SharedTextsTemplate(const TSharedTexts &texts) {
    QStringList lines;
    TSharedTexts &t = const_cast<TSharedTexts &>(texts);  // the lists are only read
    for (const TNumberedSection &s : NumberedSections()) {
        lines << QString("[%1]").arg(s.Name);
        const QStringList &list = s.List(t);
        for (int n = 0; n < list.size(); ++n)
            lines << Fill(QString("%1=%2"), n, TLanguageFile::Value(list[n]));
        // An empty line separates each section from the next.
        lines << QString();
    }
    lines << QString("[%1]").arg(StringSection);
    for (const TLanguageKey &k : MessageLanguageKeys())
        lines << QString("%1=%2").arg(k.Key, TLanguageFile::Value(texts.MessageTexts.*k.Text));
    return lines;
}
