/*
 * Reads the register's report in one session. It opens the port, connects, reads up to
 * ReportBlockCount blocks, disconnects, closes the port, and decodes the text as CP1250 into
 * `report`. Any failure shows its line, waits for the operator and closes the port. While the
 * session runs, Cancel aborts the link, which turns a failure into Cancelled.
 */
#include "reportupload.h"

#include "items/records.h"
#include "link/linkengine.h"
#include "session/programstate.h"
#include "session/sessionport.h"
#include "session/transfercontext.h"
#include "text/cp1250.h"
#include "text/operator.h"

TSessionResult UploadReport(TProgramState &state, TLinkEngine &link, IOperator &op,
                            QString &report) {
    const TMessageTexts &t = state.Texts.MessageTexts;
    if (!OpenSessionPort(state, link, op))
        return SessionFailed(TSessionFailure::PCSide, TLinkResult::PortClosed);
    op.SetCancelHandler([&link] { link.Abort(); });
    // Used on every failure after the port opened: the cancel handler is dropped before the port
    // closes. The link's abort flag decides between Cancelled and the given failure.
    const auto fail = [&](const QString &line, TSessionFailure failure, TLinkResult r) {
        op.ShowStatus(true, line);
        op.WaitForOperator();
        op.SetCancelHandler(nullptr);
        link.ClosePort();
        return SessionFailed(link.Aborted() ? TSessionFailure::Cancelled : failure, r, line);
    };
    op.ShowProgress();
    op.ShowStatus(false, t.sConnect + "...");
    if (const TLinkResult r = link.Connect(TerminalId, false); r != TLinkResult::Ok) {
        const TConnectFailure why = DescribeConnectFailure(state, link);
        return fail(why.Line, why.Failure, r);
    }

    QByteArray text;
    op.ShowStatus(false, t.sUploadReport + "...");
    op.SetTotal(ReportBlockCount);
    for (int i = 0; i < ReportBlockCount; ++i) {
        op.SetProgress(i + 1);
        QByteArray block;
        if (const TLinkResult r = link.ReadBlock(itemcmd::ReportRead, i, block);
            r != TLinkResult::Ok)
            return fail(t.sUploadReport + t.sError + "!", FailureOf(r), r);
        // Each block's text ends at its first zero byte; an empty block ends the report.
        const qsizetype n = block.indexOf('\0');
        // For example, a block holding "AB\0…" adds "AB", and a block with no zero byte is added
        // whole. A block that starts with zero ends the reading, and the blocks after it are not
        // read.
        if (n == 0) break;
        text.append(n < 0 ? block : block.left(n));
    }
    op.ShowStatus(false, t.Disconnect + "...");
    // The disconnect's result is not checked; the report already read is returned either way.
    link.Disconnect(TerminalId, false);
    op.CloseProgress();
    op.SetCancelHandler(nullptr);
    link.ClosePort();
    report = cp1250::Decode(text);
    return TSessionResult{};
}
