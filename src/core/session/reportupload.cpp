#include "reportupload.h"

#include "items/records.h"
#include "link/marvoibus.h"
#include "session/programstate.h"
#include "text/operator.h"
#include "session/sessions.h"
#include "session/transfercontext.h"
#include "text/cp1250.h"

bool UploadReport(TProgramState &state, TMarvoIBusComm &link, IOperator &op, QString &report) {
    const TMessageTexts &t = state.Texts.MessageTexts;
    link.CommName = TSessions::CommNameOf(state);
    link.SetBaudIndex(4);
    if (!link.OpenPort()) return false;
    op.SetCancelHandler([&link] { link.Abort(); });
    const auto fail = [&](const QString &line) {
        op.ShowStatus(true, line);
        op.WaitForOperator();
        op.SetCancelHandler(nullptr);
        link.ClosePort();
        return false;
    };
    op.ShowProgress();
    op.ShowStatus(false, t.sConnect + "...");
    if (!link.Connect(TerminalId, false)) return fail(t.sConnect + t.sError);

    QByteArray text;
    op.ShowStatus(false, t.sUploadReport + "...");
    op.SetTotal(ReportBlockCount);
    for (int i = 0; i < ReportBlockCount; ++i) {
        op.SetProgress(i + 1);
        if (!link.ReadBlock(itemcmd::ReportRead, i)) return fail(t.sUploadReport + t.sError + "!");
        const unsigned char *b = link.BlockData;
        if (b[0] == 0) break;
        int n = 0;
        while (n < TBlockData::Size && b[n] != 0) ++n;
        text.append(reinterpret_cast<const char *>(b), n);
    }
    op.ShowStatus(false, t.Disconnect + "...");
    link.Disconnect(TerminalId, false);
    op.CloseProgress();
    op.SetCancelHandler(nullptr);
    link.ClosePort();
    report = cp1250::Decode(text);
    return true;
}
