#include "fuzzsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include "link/frame.h"

namespace fuzz {

void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "veltrano-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
}

const QString &WorkDir() {
    // In memory where there is such a folder: every save ends with a sync to
    // the disk, which would otherwise cost more than the code under test.
    // Named after the process, so that scripts/fuzz.sh can tell the folders
    // of runs that crashed (and left them) from those of runs still going.
    static QTemporaryDir dir(
        (QFileInfo("/dev/shm").isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
        QString("/veltrano-fuzz-%1-XXXXXX").arg(QCoreApplication::applicationPid()));
    static const QString path = dir.path() + '/';
    return path;
}

QByteArray Contents(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray TInput::Take(size_t n) {
    n = std::min(n, Size - Pos);
    QByteArray b(reinterpret_cast<const char *>(Data + Pos), qsizetype(n));
    Pos += n;
    return b;
}

TInstantLink::TInstantLink() : Port(new TScriptComm), Link(Port) {
    Port->InstantSend = true;
    TLinkTiming t;
    t.BlockReply = t.DownloadBlockReply = t.TableBlockReply = t.HandshakeReply = 0;
    t.DisconnectReply = t.Second = t.FailurePause = 0;
    Link.SetTiming(t);
    Port->OnWrite = [this](TScriptComm &port, int, const QByteArray &bytes) {
        if (!OnRequest || bytes.size() != frame::Size) return;
        TFrame f;
        std::copy(bytes.begin(), bytes.end(), f.Bytes.begin());
        TBlock request;
        const bool ok = DecodeFrame(f, request);
        OnRequest(port, request, ok);
    };
}

QByteArray AnswerFrame(const TBlock &request, const QByteArray &data) {
    TBlock b;
    b.SetCommand(request.Command());
    b.SetBlockNo(request.BlockNo());
    std::copy_n(data.constData(), std::min<qsizetype>(data.size(), block::DataSize),
                reinterpret_cast<char *>(b.Data()));
    b.Seal();
    TFrame f;
    EncodeFrame(b, f);
    return QByteArray(reinterpret_cast<const char *>(f.Bytes.data()), frame::Size);
}

}  // namespace fuzz
