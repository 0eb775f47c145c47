#include "staging.h"

#include "text/savefile.h"

#include "session/programstate.h"

bool SaveStagingFile(const TProgramState &state, const QString &name, const QByteArray &bytes) {
    return SaveFileAtomically(state.StagingDir() + name, bytes);
}
