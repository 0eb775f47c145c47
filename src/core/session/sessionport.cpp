#include "sessionport.h"

#include "link/linkengine.h"
#include "link/portopener.h"
#include "session/programstate.h"
#include "text/operator.h"

QString SessionPortName(const TProgramState &state) {
    return state.PortDevice.isEmpty() ? PortName(state.PortNo) : state.PortDevice;
}

bool OpenSessionPort(TProgramState &state, TLinkEngine &link, IOperator &op) {
    TPortOpener opener(state.SettingsPath(), state.Texts.MessageTexts);
    opener.SetTraceFile(state.TraceFile);
    link.SetBaudIndex(Baud115200);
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
