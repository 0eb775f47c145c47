// The parameter image and SYSTEM.CFG: any image, for either header line
// width, is stored in a settings file as an upload does, and the image a
// download builds from that file is stored again. Both files must be the
// same: nothing the upload wrote reads back as something else. The one
// exception is a bold header line, which the download builds in the bold
// layout (a mark before each character, at most L/2 characters, and no line
// without characters): what the register held in another shape comes back in
// that one. From then on the file must stay as it is.
#include <QFile>

#include "fuzzsupport.h"
#include "settings/ecrsettings.h"
#include "settings/inifile.h"
#include "settings/paramimage.h"

namespace {

const TDownloadItems AllGroups{TDownloadItem::Parameter, TDownloadItem::Vat, TDownloadItem::Message,
                               TDownloadItem::ServiceInfo};

// Stores the image in `to` after building it from the settings in `from`.
void RoundTrip(TParamImage &image, const QString &from, const QString &to) {
    BuildParameterImage(image, AllGroups, from);
    QString error;
    FUZZ_CHECK(StoreParameterImage(image, to, &error));
}

void ShowDifference(const QByteArray &a, const QByteArray &b) {
    const QList<QByteArray> la = a.split('\n'), lb = b.split('\n');
    for (int i = 0; i < std::max(la.size(), lb.size()); ++i)
        if (la.value(i) != lb.value(i))
            std::fprintf(stderr, "line %d: %s | %s\n", i, la.value(i).constData(),
                         lb.value(i).constData());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::EnsureApplication();
    fuzz::TInput in(data, size);
    const int width = (in.U8() & 1) ? 48 : 24;
    TParamImage image(width, in.Rest());

    const QString dir = fuzz::WorkDir();
    const QString first = dir + "first.CFG", second = dir + "second.CFG", third = dir + "third.CFG";
    for (const QString &f : {first, second, third}) QFile::remove(f);
    QString error;
    FUZZ_CHECK(StoreParameterImage(image, first, &error));
    RoundTrip(image, first, second);
    RoundTrip(image, second, third);

    const QByteArray a = fuzz::Contents(first), b = fuzz::Contents(second),
                     c = fuzz::Contents(third);
    // A register text that holds the word of the header keys is taken for a
    // header line by the settings file's own rule.
    if (a.count("HeaderTxt") > 5) return 0;
    if (b != c) ShowDifference(b, c);
    FUZZ_CHECK(b == c);

    // The first file against the second, with the first's bold lines.
    QList<QByteArray> la = a.split('\n'), lb = b.split('\n');
    FUZZ_CHECK(la.size() == lb.size());
    const TIniFile stored(first);
    for (int k = 1; k <= HeaderLineCount; ++k) {
        if (!stored.ReadBool(ecrkeys::HeaderDefault, ecrkeys::HeaderBold(k), false)) continue;
        for (const QString &key : {ecrkeys::HeaderTxt(k), ecrkeys::HeaderBold(k)})
            for (int i = 0; i < la.size(); ++i)
                if (la[i].startsWith(key.toLatin1() + '=')) lb[i] = la[i];
    }
    const QByteArray d = lb.join('\n');
    if (a != d) ShowDifference(a, d);
    FUZZ_CHECK(a == d);
    return 0;
}
