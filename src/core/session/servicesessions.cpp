/*
 * Carries out the technicians' memory dump and program download, along with their helpers. The
 * helpers check a dump range, build the hex listing and read and check a program file, all before
 * any port is opened. Each session opens the port, sets a cancel handler that aborts the link,
 * shows progress, and then drives the link from connect through block transfers to disconnect or
 * program end. Failures go through FailWith, which shows the line, waits for the operator and ends
 * the session. Dump files are written only after the port is closed.
 */
#include "servicesessions.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "link/blocklayouts.h"
#include "link/linkengine.h"
#include "session/programstate.h"
#include "session/sessionport.h"
#include "session/sessions.h"
#include "session/transfercontext.h"
#include "text/byteview.h"
#include "text/helpers.h"
#include "text/operator.h"
#include "text/outputfile.h"

// ---------------------------------------------------------------- memory dump

QString DumpRangeProblem(const TDumpRange &range, const TMessageTexts &t) {
    // BasePage must lie in 0..FFFF and PageCount in 1..65536. Their sum may pass FFFF, because
    // MemoryDump wraps the page numbers.
    if (range.BasePage < 0 || range.BasePage >= MemoryPageCount) return t.sDumpBasePage;
    if (range.PageCount < 1 || range.PageCount > MemoryPageCount)
        return t.sDumpPageCount.arg(MemoryPageCount);
    if (range.Area != 0 && range.Area != 1) return t.sDumpArea;
    return QString();
}

TDumpFiles DefaultDumpFiles(const TProgramState &state) {
    // ProgramDir is joined with no separator added.
    return {state.ProgramDir + "TEMP.BIN", state.ProgramDir + "TEMP.LOG"};
}

TDumpFiles DumpFilesFor(const QString &binary) {
    // A listing beside the standard output, a device or a pipe would be a new
    // file in a place that holds none (/dev/null.log).
    if (IsStreamOutput(binary)) return {binary, QString()};
    return {binary, binary + ".log"};
}

// A trailing part of a page is not listed, because pageCount rounds down.
QByteArray DumpListing(const QByteArray &pages, int basePage) {
    constexpr int LineBytes = 16;
    // 8 address digits, 2 blanks, 3 characters per byte, 1 character per byte and CR LF: 76
    // characters per line, 1216 per page.
    constexpr int LineLength = 8 + 2 + 3 * LineBytes + LineBytes + 2;
    static const char Digits[] = "0123456789ABCDEF";
    const TByteView bytes = TByteView::Of(pages);
    const qsizetype pageCount = pages.size() / MemoryPageSize;
    QByteArray out;
    out.reserve(pageCount * (MemoryPageSize / LineBytes) * LineLength);
    for (qsizetype p = 0; p < pageCount; ++p) {
        // Masked as the register wraps it: with basePage FFFF, the second page listed is page 0,
        // at address 00000000.
        const uint32_t page = uint32_t(basePage + p) & 0xFFFF;
        for (int j = 0; j < MemoryPageSize / LineBytes; ++j) {
            const qsizetype at = p * MemoryPageSize + j * LineBytes;
            const uint32_t address = page * MemoryPageSize + uint32_t(j * LineBytes);
            for (int shift = 28; shift >= 0; shift -= 4) out += Digits[(address >> shift) & 0xF];
            out += "  ";
            for (int k = 0; k < LineBytes; ++k) {
                const uint8_t b = bytes.U8(at + k);
                out += Digits[b >> 4];
                out += Digits[b & 0xF];
                out += ' ';
            }
            for (int k = 0; k < LineBytes; ++k) {
                const uint8_t b = bytes.U8(at + k);
                // Bytes from 32 up, 128 and above included, are copied as they are.
                out += b < 32 ? '.' : char(b);
            }
            out += "\r\n";
        }
    }
    return out;
}

// ---------------------------------------------------------------- program file

QByteArray TProgramFile::Block(int i) const {
    // The last block goes one page past the end and is clamped to the last page. With Pages 10 and
    // FirstPage 2, BlockCount is 9, and block 8 asks for page 10 and gets page 9.
    const int page = std::min(FirstPage + i, Pages - 1);
    return Bytes.mid(qsizetype(page) * MemoryPageSize, MemoryPageSize);
}

QString ReadProgramFile(const QString &path, int firstPage, const TMessageTexts &t,
                        TProgramFile &out, bool *invalidSize) {
    namespace pf = programfile;
    if (invalidSize) *invalidSize = false;
    QFile f(path);
    // Directories, devices and pipes are refused before the file is opened.
    if (!QFileInfo(path).isFile()) return t.sFileNotRead.arg(path, t.sNoRegularFile);
    if (!f.open(QIODevice::ReadOnly)) return t.sFileNotRead.arg(path, f.errorString());
    const qint64 size = f.size();
    // The caller beeps when invalidSize is set.
    if (size % MemoryPageSize != 0) {
        if (invalidSize) *invalidSize = true;
        return t.sInvalidFile;
    }
    // Beyond this the closing block's number would not fit its 16 bits: no
    // need to read such a file at all.
    if (size / MemoryPageSize > pf::MaxPages)
        return Fill(t.sProgramTooLarge, path, size / MemoryPageSize);
    // `out` is reset only here, so a failure above leaves it as it was, while one below leaves it
    // partly filled.
    out = TProgramFile();
    out.Path = path;
    out.Bytes = f.readAll();
    if (out.Bytes.size() != size) return t.sFileNotRead.arg(path, f.errorString());
    out.Pages = int(size / MemoryPageSize);

    const TByteView v = TByteView::Of(out.Bytes);
    const auto missing = [&](const QString &what) {
        return Fill(t.sProgramFileShort, path, size, what);
    };
    if (!v.Holds(size - pf::StartWordFromEnd, 2))
        return missing(t.sProgramStartWord.arg(pf::StartWordFromEnd));
    out.StartWord = v.U16le(size - pf::StartWordFromEnd);
    uint32_t sum = 0;
    // Summed over every byte and cut to 16 bits: 512 bytes of FF add up to 130560, which gives
    // FE00.
    for (const char c : out.Bytes) sum += uint8_t(c);
    out.Sum = uint16_t(sum);
    if (!v.Holds(pf::VectorIndex, 4))
        return missing(t.sProgramVectorIndex.arg(QString::number(pf::VectorIndex, 16).toUpper()));
    // A v of 3 points at 0x4010, whose 4 bytes must lie inside the file.
    const qint64 entry = 4 * qint64(v.U32le(pf::VectorIndex)) + pf::VectorTable;
    if (!v.Holds(entry, 4))
        return missing(t.sProgramVectorEntry.arg(QString::number(entry, 16).toUpper()));

    // Block numbers 0 and 1 of the program command are its start and end.
    if (firstPage < pf::LowestFirstPage) return Fill(t.sUpdateTooLow, path, firstPage);
    // The first page must be a page of the file.
    if (firstPage >= out.Pages)
        return Fill(t.sUpdateBeyondEnd, path, out.Pages, out.Pages - 1, firstPage);
    out.FirstPage = firstPage;
    // One block more than the pages from FirstPage on, because Block repeats the last page.
    out.BlockCount = out.Pages - firstPage + 1;
    return QString();
}

QString ProgramConfirmText(const TProgramFile &file, const TMessageTexts &t) {
    // Four upper-case digits with leading zeros: 0x1A gives "001A".
    const auto hex4 = [](int v) { return QString("%1").arg(v, 4, 16, QChar('0')).toUpper(); };
    return Fill(t.sProgramConfirm, file.Path, file.Bytes.size(), file.Pages, file.FirstPage,
                file.BlockCount, hex4(file.StartWord), hex4(file.Sum));
}

// ---------------------------------------------------------------- the sessions

TServiceSessions::TServiceSessions(TProgramState &state, TLinkEngine &link, IOperator &op)
    : State(state),
      Link(link),
      Operator(op),
      Sessions(std::make_unique<TSessions>(state, link, op)) {}

// Defined here, where TSessions is complete, so the unique_ptr can destroy it.
TServiceSessions::~TServiceSessions() = default;

// Sends n disconnects with the flag set and ignores their results.
void TServiceSessions::AbandonTimes(int n) {
    for (int i = 0; i < n; ++i) Link.Disconnect(TerminalId, true);
}

void TServiceSessions::EndSession() {
    // Clears the handler that captures `this` before the port closes.
    Operator.SetCancelHandler(nullptr);
    Link.ClosePort();
    if (const QString failure = Link.Trace().WriteFailureText(); !failure.isEmpty())
        Operator.Error(State.Texts.MessageTexts.sTraceNotOpened.arg(Link.Trace().Path(), failure));
}

TSessionResult TServiceSessions::FailWith(const QString &line, TSessionFailure failure,
                                          TLinkResult link) {
    Operator.ShowStatus(true, line);
    Operator.WaitForOperator();
    EndSession();
    // A Cancel during the session is reported as Cancelled, whatever failure was passed in.
    return SessionFailed(Link.Aborted() ? TSessionFailure::Cancelled : failure, link, line);
}

TSessionResult TServiceSessions::MemoryDump(const TDumpRange &range, const TDumpFiles &files) {
    const TMessageTexts &t = State.Texts.MessageTexts;
    // A bad range is reported before the port is opened.
    if (const QString problem = DumpRangeProblem(range, t); !problem.isEmpty()) {
        Operator.Error(problem);
        return SessionFailed(TSessionFailure::PCSide, TLinkResult::Failed, problem);
    }
    if (!OpenSessionPort(State, Link, Operator))
        return SessionFailed(TSessionFailure::PCSide, TLinkResult::PortClosed);
    Operator.SetCancelHandler([this] { Link.Abort(); });
    Operator.ShowProgress();
    Operator.ShowStatus(false, t.sConnect + "...");
    if (const TLinkResult r = Link.Connect(TerminalId, false); r != TLinkResult::Ok) {
        // After a failed connect, one disconnect is sent before the cause is described and shown.
        AbandonTimes(1);
        const TConnectFailure why = DescribeConnectFailure(State, Link);
        return FailWith(why.Line, why.Failure, r);
    }
    Operator.ShowStatus(false, t.sReceiveData + "...");
    Operator.SetTotal(range.PageCount);
    QByteArray pages;
    pages.reserve(qsizetype(range.PageCount) * MemoryPageSize);
    for (int i = 0; i < range.PageCount; ++i) {
        Operator.SetProgress(i + 1);
        // Wraps the page to 16 bits: base FFFE with 4 pages reads FFFE, FFFF, 0 and 1.
        const int page = (range.BasePage + i) & 0xFFFF;
        if (const TLinkResult r = Link.ReadMemoryPage(page, range.Area); r != TLinkResult::Ok) {
            AbandonTimes(1);
            TSessionResult result = FailWith(t.sReceiveData + t.sError + "!", FailureOf(r), r);
            // Sent counts the pages fully read before the failure.
            result.Progress.Sent = i;
            return result;
        }
        pages += Link.BlockData.View();
    }
    Operator.ShowStatus(false, t.Disconnect + "...");
    // Only a Cancel at the disconnect discards the pages; any other disconnect result still keeps
    // them.
    if (const TLinkResult r = Link.Disconnect(TerminalId, false); r == TLinkResult::Aborted) {
        // Cancelled at the very end: nothing is kept, as for a Cancel before.
        AbandonTimes(1);
        return FailWith(t.Disconnect + t.sError, TSessionFailure::Cancelled, r);
    }
    // The port is closed before any file is written.
    Operator.CloseProgress();
    EndSession();

    // Each file is replaced whole or not at all; a device or a pipe is
    // written directly.
    for (const auto &[path, bytes] : {std::pair{files.Binary, pages},
                                      std::pair{files.Listing, DumpListing(pages, range.BasePage)}})
        if (const QString error = path.isEmpty() ? QString() : WriteOutput(path, bytes);
            !error.isEmpty()) {
            const QString line = t.sDumpNotSaved.arg(path, error);
            Operator.Error(line);
            return SessionFailed(TSessionFailure::PCSide, TLinkResult::Failed, line);
        }
    TSessionResult done;
    done.Sent = range.PageCount;
    return done;
}

TSessionResult TServiceSessions::ProgramDownload(const QString &path) {
    const TMessageTexts &t = State.Texts.MessageTexts;
    TProgramFile file;
    bool invalidSize = false;
    // The download starts at State.UpdatePage.
    if (const QString problem = ReadProgramFile(path, State.UpdatePage, t, file, &invalidSize);
        !problem.isEmpty()) {
        // The beep goes only with a size that is not a multiple of 256.
        if (invalidSize) Operator.Beep();
        Operator.Error(problem);
        return SessionFailed(TSessionFailure::PCSide, TLinkResult::Failed, problem);
    }
    // Not confirmed: nothing was sent, and nothing failed on the line.
    if (!Operator.Confirm(ProgramConfirmText(file, t)))
        return SessionFailed(TSessionFailure::PCSide, TLinkResult::Ok);

    if (!OpenSessionPort(State, Link, Operator))
        return SessionFailed(TSessionFailure::PCSide, TLinkResult::PortClosed);
    Operator.SetCancelHandler([this] { Link.Abort(); });
    Operator.ShowProgress();
    Operator.ShowStatus(false, t.sWaitOneSecond);
    // A Cancel ends it without a line; a line that went away says so.
    const auto cancelledQuietly = [this] {
        Operator.CloseProgress();
        EndSession();
        return SessionFailed(TSessionFailure::Cancelled, TLinkResult::Aborted);
    };
    // A Cancel ends quietly; any other failure counts as no answer.
    if (const TLinkResult r = Link.WakeUpTwice(); r != TLinkResult::Ok) {
        if (r == TLinkResult::Aborted) return cancelledQuietly();
        return FailWith(t.sConnect + t.sError, TSessionFailure::NoAnswer, r);
    }
    Operator.ShowStatus(false, t.sConnect + "...");
    if (const TLinkResult r = Link.Connect(TerminalId, true); r != TLinkResult::Ok)
        return FailWith(t.sConnect + t.sError, TSessionFailure::NoAnswer, r);
    if (!Sessions->CheckEcrStatus())
        return SessionFailed(
            Link.Aborted() ? TSessionFailure::Cancelled : TSessionFailure::BrokeOff,
            TLinkResult::Timeout, t.sCheckRegisterStatus + t.sError);
    const TEcrStatus &status = Sessions->EcrStatus;
    // A wrong register type is reported ahead of an uncleared report, and both send four
    // disconnects.
    if (!status.TypeMatches || !status.ReportCleared) {
        AbandonTimes(4);
        return FailWith(!status.TypeMatches ? t.sRegisterTypeWrong : t.sReportNotCleared,
                        TSessionFailure::Refused, TLinkResult::Ok);
    }
    if (const TLinkResult r = Link.ProgramStart(file.StartWord); r != TLinkResult::Ok)
        return FailWith(t.sConnect + t.sError, FailureOf(r), r);
    if (const TLinkResult r = Link.WakeUp(); r != TLinkResult::Ok) {
        if (r == TLinkResult::Aborted) return cancelledQuietly();
        return FailWith(t.sDownloadProgramError, FailureOf(r), r);
    }
    Operator.SetTotal(file.BlockCount);
    Operator.ShowStatus(false, t.sDownloadProgram + "...");
    for (int i = 0; i < file.BlockCount; ++i) {
        Operator.SetProgress(i + 1);
        // With FirstPage 2 and 9 blocks, the numbers run from 2 to 10, and the last number equals
        // Pages. MaxPages keeps that number within 16 bits.
        if (const TLinkResult r =
                Link.WriteBlock(sessionblock::ProgramCommand, file.FirstPage + i, file.Block(i));
            r != TLinkResult::Ok) {
            TSessionResult result = FailWith(t.sDownloadProgramError, FailureOf(r), r);
            result.Progress.Sent = i;
            return result;
        }
        // Lets the window handle events between blocks, so a Cancel can reach the handler.
        QCoreApplication::processEvents();
    }
    Operator.ShowStatus(false, t.Disconnect + "...");
    // The program end carries the 16-bit sum of the file.
    if (const TLinkResult r = Link.ProgramEnd(file.Sum); r != TLinkResult::Ok)
        return FailWith(t.Disconnect + t.sError, FailureOf(r), r);
    Operator.CloseProgress();
    EndSession();
    TSessionResult done;
    done.Sent = file.BlockCount;
    return done;
}
