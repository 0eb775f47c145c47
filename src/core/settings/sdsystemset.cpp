#include "sdsystemset.h"

#include <algorithm>

#include "settings/paramimage.h"
#include "text/readfile.h"

TSystemSetResult ImportSDSystemSet(const QString &path, int headerWidth,
                                   const QString &settingsPath) {
    TSystemSetResult r;
    // One byte more than an image tells a file that is too long.
    const TFileStart file = ReadFileStart(path, ParamImageSize + 1);
    if (!file.Ok) {
        r.What = TSystemSetImport::NotRead;
        r.Error = file.Error;
        return r;
    }
    if (file.Bytes.isEmpty()) return r;
    if (file.Bytes.size() > ParamImageSize) {
        r.What = TSystemSetImport::TooLong;
        r.Size = std::max<qint64>(file.Size, file.Bytes.size());
        return r;
    }
    const TParamImage image(headerWidth, file.Bytes);
    r.What = StoreParameterImage(image, settingsPath, &r.Error) ? TSystemSetImport::Stored
                                                                : TSystemSetImport::NotStored;
    return r;
}
