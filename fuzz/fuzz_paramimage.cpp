// The parameter image and SYSTEM.CFG: any image, for either header line
// width, is stored in a settings file as an upload does; the image a download
// then builds from that file must store to the very same file (nothing the
// upload wrote reads back as something else).
#include <QFile>

#include "fuzzsupport.h"
#include "settings/paramimage.h"

namespace {

QByteArray Contents(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::EnsureApplication();
    fuzz::TInput in(data, size);
    const int width = (in.U8() & 1) ? 48 : 24;
    const TParamImage image(width, in.Rest());

    const QString first = fuzz::WorkDir() + "first.CFG", second = fuzz::WorkDir() + "second.CFG";
    QFile::remove(first);
    QFile::remove(second);
    QString error;
    FUZZ_CHECK(StoreParameterImage(image, first, &error));

    TParamImage built = image;
    const TDownloadItems all{TDownloadItem::Parameter, TDownloadItem::Vat, TDownloadItem::Message,
                             TDownloadItem::ServiceInfo};
    BuildParameterImage(built, all, first);
    FUZZ_CHECK(StoreParameterImage(built, second, &error));

    const QByteArray a = Contents(first), b = Contents(second);
    // A register text that holds the word of the header keys is taken for a
    // header line by the settings file's own rule; only then may they differ.
    if (a.count("HeaderTxt") > 5) return 0;
    FUZZ_CHECK(a == b);
    return 0;
}
