/*
 * Works out which port a session opens, the lock file that keeps two sessions off one line, and
 * the error lines for a busy line or a failed connect. OpenSessionPort takes the line's lock
 * unless a TLineHold of this process already holds that path, checks the session speed, opens the
 * port through TPortOpener and hands the lock to the link. TLineHold records its path in the
 * shared CommandLines set on Take and removes it when destroyed. It must therefore be taken before
 * the sessions it covers open their ports.
 */
#include "sessionport.h"

#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QUrl>

#include "link/linkengine.h"
#include "link/portmap.h"
#include "link/portopener.h"
#include "session/programstate.h"
#include "settings/registerlist.h"
#include "text/helpers.h"
#include "text/operator.h"

// OpenSessionPort hands an index of the session speeds to the link, and DescribeConnectFailure
// reads the link's rate back through BaudTable, so the two tables must be one.
static_assert(SessionSpeeds == BaudTable, "the handshake's speed index is the link's");

QString SessionPortName(const TProgramState &state) {
    return state.PortDevice.isEmpty() ? PortName(state.PortNo) : state.PortDevice;
}

QString SessionAddress(const TProgramState &state) {
    const QString name = SessionPortName(state);
    // A device named directly is its own address; only a COM number goes through the settings'
    // map, giving "name (device)" when the map changes it.
    if (!state.PortDevice.isEmpty()) return name;
    const QString device = MapPortName(name, state.SettingsPath());
    return device == name ? name : QString("%1 (%2)").arg(name, device);
}

namespace {

// The lines whose lock a command of this process holds for its sessions.
QMutex CommandLinesLock;
// Every read and write takes CommandLinesLock.
QSet<QString> CommandLines;

bool HeldByCommand(const QString &path) {
    QMutexLocker locker(&CommandLinesLock);
    return CommandLines.contains(path);
}

}  // namespace

QString LineLockPath(const TProgramState &state) {
    const QString name = SessionPortName(state);
    QString line = state.PortDevice.isEmpty() ? MapPortName(name, state.SettingsPath()) : name;
    if (line.startsWith("tcp://", Qt::CaseInsensitive))
        line = line.toLower();
    else if (const QString device = QFileInfo(line).canonicalFilePath(); !device.isEmpty())
        line = device;
    // Percent-encoding, with '~' encoded as well, leaves only letters, digits, '-', '.' and '_',
    // so slashes and colons cannot make sub-folders.
    return state.KnownImagesDir() +
           QString::fromLatin1(QUrl::toPercentEncoding(line, QByteArray(), "~")) + ".lock";
}

QString LineBusyText(const TProgramState &state, qint64 holder) {
    const TMessageTexts &t = state.Texts.MessageTexts;
    const QString who = state.RegisterName.isEmpty() ? SessionAddress(state)
                                                     : Fill(t.sRegisterNamed, state.RegisterName);
    // A holder of 0 or less names no process, so the text without it is used.
    return holder > 0 ? Fill(t.sLineBusy, who, holder) : Fill(t.sLineBusyNoHolder, who);
}

TLineHold::~TLineHold() {
    // A hold whose Take failed or made no lock file registered no path.
    if (Path.isEmpty()) return;
    QMutexLocker locker(&CommandLinesLock);
    CommandLines.remove(Path);
}

bool TLineHold::Take(const TProgramState &state) {
    const QString path = LineLockPath(state);
    // Not busy means the lock file could not be made: Take still succeeds, holding nothing, and
    // Path stays empty.
    if (!Lock.Lock(path, TFileLock::TWait::No)) return !Lock.Busy();
    Lock.LeaveProcessId();
    Path = path;
    QMutexLocker locker(&CommandLinesLock);
    CommandLines.insert(Path);
    return true;
}

bool OpenSessionPort(TProgramState &state, TLinkEngine &link, IOperator &op) {
    // The line's lock first: a busy line is not touched at all.
    std::shared_ptr<TFileLock> hold;
    // A path held by a command is not locked again; hold stays null.
    if (const QString path = LineLockPath(state); !HeldByCommand(path)) {
        hold = std::make_shared<TFileLock>();
        if (hold->Lock(path, TFileLock::TWait::No)) {
            hold->LeaveProcessId();
        } else if (hold->Busy()) {
            op.Error(LineBusyText(state, hold->Holder()));
            return false;
        } else {
            // A lock file that cannot be made stops nothing: the port opens unlocked.
            hold.reset();
        }
    }
    TPortOpener opener(state.SettingsPath(), state.Texts.MessageTexts);
    opener.SetTraceFile(state.TraceFile);
    const int speed = SessionSpeedIndex(state.SessionSpeed);
    // A negative index means the setting names no session speed; nothing has been opened yet.
    if (speed < 0) {
        op.Error(Fill(state.Texts.MessageTexts.sSessionSpeedBad, SessionSpeedSetting(state),
                      SessionSpeedList()));
        return false;
    }
    link.SetBaudIndex(speed);
    const TOpenOutcome outcome = opener.Open(link, SessionPortName(state));
    if (!outcome.Ok) {
        op.Error(outcome.Error);
        return false;
    }
    // The lock lives as long as the port stays open; a null hold keeps nothing.
    link.KeepWhileOpen(hold);
    if (!outcome.TraceError.isEmpty()) {
        // A trace named for the session fails it, and the port closes before anything is sent.
        if (!state.TraceFile.isEmpty()) {
            link.ClosePort();
            op.Error(outcome.TraceError);
            return false;
        }
        // A settings trace that fails is reported once: TraceFailureShown remembers its file until
        // another file fails or a trace opens.
        if (state.TraceFailureShown != outcome.TraceFile) op.Error(outcome.TraceError);
        state.TraceFailureShown = outcome.TraceFile;
    } else {
        state.TraceFailureShown.clear();
    }
    return true;
}

QString SessionSpeedSetting(const TProgramState &state) {
    return state.RegisterName.isEmpty() ? "[Comm] " + registerkeys::SessionSpeed
                                        : "[" + registerkeys::Speeds + "] " + state.RegisterName;
}

TConnectFailure DescribeConnectFailure(const TProgramState &state, const TLinkEngine &link) {
    const TMessageTexts &t = state.Texts.MessageTexts;
    const int answered = link.HandshakeAnsweredAt();
    const int session = BaudTable[size_t(std::clamp(link.BaudRate, 0, 4))];
    // No answer, an answer at the session speed itself, or a cancel is NoAnswer; an answer at
    // another speed followed by silence is a failed switch, and the line names the setting with
    // the answered speed.
    if (answered <= 0 || answered == session || link.Aborted())
        return {t.sConnect + t.sError, TSessionFailure::NoAnswer};
    return {Fill(t.sSpeedSwitchFailed, answered, session,
                 SessionSpeedSetting(state) + "=" + QString::number(answered)),
            TSessionFailure::BrokeOff};
}
