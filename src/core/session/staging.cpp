#include "staging.h"

#include <QSaveFile>

#include "session/programstate.h"

bool SaveStagingFile(const TProgramState &state, const QString &name, const QByteArray &bytes) {
    QSaveFile f(state.StagingDir() + name);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}
