#include "staging.h"

#include <QDir>

#include "text/savefile.h"

#include "session/programstate.h"
#include "session/transfercontext.h"

// Writes a staging copy in one atomic save to the state's staging folder; when that fails, a
// warning naming the native path and the save's reason joins the context's Warnings, and the
// caller goes on with false.
bool SaveStagingFile(TTransferContext &c, const QString &name, const QByteArray &bytes) {
    const QString path = c.State.StagingDir() + name;
    QString why;
    if (SaveFileAtomically(path, bytes, &why)) return true;
    c.Warnings << c.State.Texts.MessageTexts.sStagingNotSaved.arg(QDir::toNativeSeparators(path),
                                                                  why);
    return false;
}
