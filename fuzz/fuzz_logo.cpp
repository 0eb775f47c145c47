// The picture -> logo conversion: the input is a picture file as the
// operator picks it. Whatever it holds, a logo that comes out is at most 384
// dots wide in whole bytes, and it reads back as the picture the register
// prints, of the size its record says.
#include <QImage>

#include "fuzzsupport.h"
#include "logo/logo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::EnsureApplication();
    const QByteArray picture(reinterpret_cast<const char *>(data), int(size));
    QByteArray record;
    TLogoProblem problem;
    if (!LogoFromPicture(picture, record, problem)) return 0;
    const QImage printed = LogoImage(record);
    FUZZ_CHECK(!printed.isNull());
    FUZZ_CHECK(printed.width() > 0 && printed.width() <= 384 && printed.width() % 8 == 0);
    FUZZ_CHECK(printed.height() > 0);
    FUZZ_CHECK(LogoBlockCount(record.size()) >= 1);
    return 0;
}
