#pragma once
// The two service sessions for technicians. The memory dump reads a range of
// 256-byte pages of the register's ROM or RAM into a binary file and a
// readable hex listing; the program download writes a new program (firmware)
// file into the register. Both open the port, show the progress window and
// talk through the same link as the ordinary sessions; the front ends ask for
// the range, the file and the access code, and show the listing.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

#include "session/sessionresult.h"
#include "text/sharedtexts.h"

class IOperator;
class TLinkEngine;
class TSessions;
struct TProgramState;

// ---------------------------------------------------------------- memory dump

constexpr int MemoryPageSize = 256;
// Page numbers travel as 16 bits.
constexpr int MemoryPageCount = 0x10000;

struct TDumpRange {
    int BasePage = 0;
    int PageCount = 8;
    int Area = 0;  // 0 ROM, 1 RAM
};

// Why a range cannot be dumped (the first page beyond 0..FFFF, no pages, more
// pages than there are, an unknown area); empty when it can.
QString DumpRangeProblem(const TDumpRange &range,
                         const TMessageTexts &texts = EnglishMessageTexts());

// Where a dump goes: the binary file and its listing.
struct TDumpFiles {
    QString Binary;
    QString Listing;
};
// TEMP.BIN and TEMP.LOG in the program folder.
TDumpFiles DefaultDumpFiles(const TProgramState &state);
// FILE and FILE.log beside it; no listing (empty) when FILE is the standard
// output ("-"), a device or a pipe, which get the pages only.
TDumpFiles DumpFilesFor(const QString &binary);

// The listing of `pages` (256 bytes each, read from `basePage` on): 16 lines
// of 16 bytes per page, each the address in eight upper-case hexadecimal
// digits and two blanks, the bytes as two digits and a blank each, then the
// bytes as characters with those below 32 shown as "."; lines end with CR LF.
// A page number past FFFF is the page read, which the register's 16-bit page
// number wrapped to.
QByteArray DumpListing(const QByteArray &pages, int basePage);

// ---------------------------------------------------------------- program file

// The places in a program file that the download reads.
namespace programfile {
constexpr int StartWordFromEnd = 4;     // the 16-bit start word, this many bytes before the end
constexpr qint64 VectorIndex = 0x4404;  // 32-bit little-endian v
constexpr qint64 VectorTable = 0x4004;  // the 4 bytes at 4 * v + this must be there
constexpr int MaxPages = 0xFFFF;        // the closing block's number must fit 16 bits
constexpr int LowestFirstPage = 2;      // block numbers 0 and 1 start and end a download
}  // namespace programfile

// A register program as the download sends it.
struct TProgramFile {
    QString Path;
    QByteArray Bytes;
    int Pages = 0;
    int FirstPage = 0;   // [Address] Update
    int BlockCount = 0;  // the pages from FirstPage to the end, and one more
    uint16_t StartWord = 0;
    uint16_t Sum = 0;  // all bytes of the file, modulo 65536

    // Block i (0 .. BlockCount - 1) goes with block number FirstPage + i and
    // carries page FirstPage + i; the last one, past the end of the file,
    // repeats the page before it, as the register expects.
    QByteArray Block(int i) const;
};

// Reads and checks a program file for a download that starts at `firstPage`.
// Empty on success; otherwise the message to show, and `invalidSize` set when
// the size is no multiple of 256 (the register's own "Not a valid file!").
QString ReadProgramFile(const QString &path, int firstPage, const TMessageTexts &texts,
                        TProgramFile &out, bool *invalidSize = nullptr);

// The question shown before anything is sent.
QString ProgramConfirmText(const TProgramFile &file, const TMessageTexts &texts);

// ---------------------------------------------------------------- the sessions

class TServiceSessions {
  public:
    TServiceSessions(TProgramState &state, TLinkEngine &link, IOperator &op);
    ~TServiceSessions();

    // Reads the range and, when every page came, writes the binary file and
    // the listing (each replaced whole, or left as it was). False when the
    // session failed, was cancelled or a file could not be written (the
    // operator has been told): the result says which.
    TSessionResult MemoryDump(const TDumpRange &range, const TDumpFiles &files);

    // Checks the file, asks the operator to confirm what will be sent, and
    // sends it from page [Address] Update on.
    TSessionResult ProgramDownload(const QString &path);

  private:
    void AbandonTimes(int n);
    // Shows the error line, waits for the operator, closes the port, and
    // gives the result (a Cancel stays a Cancel).
    TSessionResult FailWith(const QString &line, TSessionFailure failure, TLinkResult link);
    void EndSession();

    TProgramState &State;
    TLinkEngine &Link;
    IOperator &Operator;
    std::unique_ptr<TSessions> Sessions;  // for the status check
};
