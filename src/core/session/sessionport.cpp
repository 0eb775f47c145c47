#include "sessionport.h"

#include "link/linkengine.h"
#include "link/portmap.h"
#include "link/portopener.h"
#include "session/programstate.h"
#include "settings/registerlist.h"
#include "text/helpers.h"
#include "text/operator.h"

static_assert(SessionSpeeds == BaudTable, "the handshake's speed index is the link's");

QString SessionPortName(const TProgramState &state) {
    return state.PortDevice.isEmpty() ? PortName(state.PortNo) : state.PortDevice;
}

QString SessionAddress(const TProgramState &state) {
    const QString name = SessionPortName(state);
    if (!state.PortDevice.isEmpty()) return name;
    const QString device = MapPortName(name, state.SettingsPath());
    return device == name ? name : QString("%1 (%2)").arg(name, device);
}

bool OpenSessionPort(TProgramState &state, TLinkEngine &link, IOperator &op) {
    TPortOpener opener(state.SettingsPath(), state.Texts.MessageTexts);
    opener.SetTraceFile(state.TraceFile);
    const int speed = SessionSpeedIndex(state.SessionSpeed);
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
    if (!outcome.TraceError.isEmpty()) {
        if (!state.TraceFile.isEmpty()) {
            link.ClosePort();
            op.Error(outcome.TraceError);
            return false;
        }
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
    if (answered <= 0 || answered == session || link.Aborted())
        return {t.sConnect + t.sError, TSessionFailure::NoAnswer};
    return {Fill(t.sSpeedSwitchFailed, answered, session,
                 SessionSpeedSetting(state) + "=" + QString::number(answered)),
            TSessionFailure::BrokeOff};
}
