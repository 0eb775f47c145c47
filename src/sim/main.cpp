// veltrano-ecr-sim: a cash register of the family on a pseudo-terminal, for
// trying the program without a register, for tests and for bug reports.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <cstdio>

#include "model/model.h"
#include "session/programdir.h"
#include "sim/ecrsim.h"
#include "sim/simlogo.h"
#include "sim/simsdcard.h"
#include "sim/simtables.h"
#include "text/savefile.h"

namespace {

// The group that the signal handler stops. It is set only once every device is open and listening,
// and cleared as soon as Run returns, so a signal outside that window does nothing.
TEcrSimGroup *Running = nullptr;

// Handler for SIGINT, SIGTERM and SIGHUP. It only asks the running group to stop; closing, the
// counts and every file written at the end happen in main after Run returns.
void OnSignal(int) {
    if (Running) Running->Stop();
}

// Puts the message on stderr after the program's prefix and returns 2, so main can end any usage
// or file error with `return Fail(...)` and exit status 2.
int Fail(const QString &text) {
    std::fprintf(stderr, "veltrano-ecr-sim: %s\n", qPrintable(text));
    return 2;
}

// One line per model of the table: number, name and type code.
QString ModelList() {
    // Feeds the --model help text, one indented row per table entry, e.g. "  3  NAME, type code
    // 7"; a negative TypeCode is shown as having no type code.
    QStringList lines;
    for (const TModelRecord &m : ModelTable())
        lines << QString("  %1  %2, %3")
                     .arg(QString::number(m.Index), QString::fromUtf8(m.Name),
                          m.TypeCode >= 0 ? QString("type code %1").arg(m.TypeCode)
                                          : QString("no type code (the program keeps the "
                                                    "model SYSTEM.CFG names)"));
    return lines.join('\n');
}

// Comma-separated names of every simulated table, in SimTables order. Error messages and the
// --tables-in help use it to list the NAME values a file may have.
QString TableNames() {
    QStringList names;
    for (TSimTable t : SimTables()) names << SimTableName(t);
    return names.join(", ");
}

// Every NAME.bin of `dir` into its table; a file of no table, or one longer
// than its table, is refused.
bool LoadTables(TSimRegister &reg, const QString &dir, QString &error) {
    // Files come sorted by name, so tables load in a fixed order and the same bad file is reported
    // first on every run. A missing folder gives an empty listing, and both cases end in the same
    // error.
    const QFileInfoList files = QDir(dir).entryInfoList({"*.bin"}, QDir::Files, QDir::Name);
    if (!QDir(dir).exists() || files.isEmpty()) {
        error = "no NAME.bin in " + dir + " (NAME: " + TableNames() + ")";
        return false;
    }
    for (const QFileInfo &info : files) {
        TSimTable t;
        // completeBaseName drops only the last suffix, so "PLU.bin" is looked up as "PLU". A name
        // that matches no table stops the whole load instead of being skipped.
        if (!SimTableOfName(info.completeBaseName(), t)) {
            error = info.filePath() + ": no table of that name (" + TableNames() + ")";
            return false;
        }
        QFile f(info.filePath());
        if (!f.open(QIODevice::ReadOnly)) {
            error = f.fileName() + ": " + f.errorString();
            return false;
        }
        // The whole file is read at once. A file shorter than the table, or even empty, is
        // accepted and fills only the table's beginning; e.g. a 1200-byte file for a 1000-byte
        // table is refused.
        const QByteArray bytes = f.readAll();
        if (bytes.size() > SimTableSize(reg, t)) {
            error = QString("%1: %2 bytes, the table holds %3")
                        .arg(f.fileName())
                        .arg(bytes.size())
                        .arg(SimTableSize(reg, t));
            return false;
        }
        // Tables set from earlier files stay set when a later file is refused. The caller then
        // ends the run, so a half-loaded register is never served.
        SetSimTable(reg, t, bytes);
    }
    return true;
}

// Writes every table as DIR/NAME.bin in SimTables order and stops at the first failed write,
// leaving the files already written in place.
bool SaveTables(const TSimRegister &reg, const QString &dir, QString &error) {
    // mkpath also succeeds when the folder already exists, so an existing output folder is reused.
    if (!QDir().mkpath(dir)) {
        error = "cannot make the folder " + dir;
        return false;
    }
    for (TSimTable t : SimTables()) {
        const QString path = QDir(dir).filePath(SimTableName(t) + ".bin");
        QString why;
        if (!SaveFileAtomically(path, SimTable(reg, t), &why)) {
            error = path + ": " + why;
            return false;
        }
    }
    return true;
}

// Base 0 follows C conventions: "0x1F" reads as hex and a leading zero as octal, so "010" gives 8.
// Unparsable or out-of-range text returns false and leaves `value` untouched.
bool ReadInt(const QString &text, int low, int high, int &value) {
    bool ok = false;
    // toInt gives 0 and clears ok on failure, so the check below must use ok, not the value.
    const int v = text.toInt(&ok, 0);
    if (!ok || v < low || v > high) return false;
    value = v;
    return true;
}

}  // namespace

// Parses and checks the options, configures each register, opens the devices, prints where they
// can be reached, serves until a signal, then prints the line counts and writes the output files.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("veltrano-ecr-sim");
    QCoreApplication::setApplicationVersion(QStringLiteral(VELTRANO_VERSION));

    QCommandLineParser p;
    p.setApplicationDescription(
        "A simulated cash register on a pseudo-terminal. It prints the device path; point the\n"
        "program at it with [Comm] COM1=<path> in SYSTEM.CFG (or use --link to get a fixed path).\n"
        "It answers at the speed it listens on, then at the speed the handshake asks for, until\n"
        "the disconnect. Blocks written with any command are kept byte for byte and read back;\n"
        "table records never written read as 0xFF (empty), as on a register, other unknown\n"
        "blocks as zeros. Block lists (SPEC) look like 13:5,13:7-9x2,12,* : command, block number "
        "or\n"
        "range, and xN for the first N times only. Ctrl+C ends it.");
    p.addHelpOption();
    p.addVersionOption();
    const QCommandLineOption link("link", "Put a symbolic link to the pseudo-terminal at PATH.",
                                  "PATH");
    const QCommandLineOption quiet("quiet", "Print only the device path (and the TCP address).");
    const QCommandLineOption tcp(
        "tcp",
        "Also stand behind a serial device server: listen for one connection at a time on TCP\n"
        "[HOST:]PORT (host 127.0.0.1 unless given; port 0 picks a free one). The program opens\n"
        "it as tcp://HOST:PORT. The device server's line runs at --tcp-baud.",
        "[HOST:]PORT");
    const QCommandLineOption tcpBaud("tcp-baud",
                                     "Line speed of the device server's serial side (default "
                                     "115200, the speed of every session).",
                                     "BAUD", "115200");
    const QCommandLineOption log("log", "Print every frame received, decoded, to stdout.");
    const QCommandLineOption logFile("log-file", "Append the frame log to FILE.", "FILE");
    const QCommandLineOption speed("speed", "Listen at BAUD outside a session (default 115200).",
                                   "BAUD", "115200");
    const QCommandLineOption model("model",
                                   "Simulate model N of the program's model table (default 0):\n" +
                                       ModelList() +
                                       "\nIts type code goes into status byte 16; its record "
                                       "layouts, widths and PLU count follow it.",
                                   "N");
    const QCommandLineOption type(
        "type",
        "Type code in status byte 16 (default: the model's). A model's code simulates that "
        "model; any other code a model without a type code.",
        "CODE");
    const QCommandLineOption decimals("decimals", "Price decimals, status byte 0 (default 2).",
                                      "N");
    const QCommandLineOption uncleared("report-uncleared",
                                       "The day's report has not been taken (status byte 1).");
    const QCommandLineOption onSale("on-sale", "A sale is open (status byte 14).");
    const QCommandLineOption pluWithReport(
        "plu-with-report", "PLUs may change while the report is not cleared (status byte 13).");
    const QCommandLineOption sales("sales", "Sales count, status bytes 7..10.", "N");
    const QCommandLineOption report(
        "report", "Text of the PLU report the register hands out (a file).", "FILE");
    const QCommandLineOption status("status", "Set status byte I to V (repeatable).", "I=V");
    const QCommandLineOption silent("silent", "Hear everything, answer nothing.");
    const QCommandLineOption silence("silence", "No answer to these blocks.", "SPEC");
    const QCommandLineOption nak("nak", "Refuse these blocks (answer 0x15).", "SPEC");
    const QCommandLineOption busy("busy", "Answer 0x05 (report blocks changes) to these blocks.",
                                  "SPEC");
    const QCommandLineOption badChecksum(
        "bad-checksum", "Send every N-th answer frame with a wrong checksum.", "N");
    const QCommandLineOption noise("noise", "Send N noise bytes before every answer.", "N");
    const QCommandLineOption split("split", "Send answers in chunks of random size.");
    const QCommandLineOption pace("pace",
                                  "Take the wire time of every byte (10 bits at the line speed).");
    const QCommandLineOption corrupt(
        "corrupt",
        "Flip one random bit of a byte, in what it hears and in what it sends, with probability "
        "RATE (0.001 or 0.1%); the counts go to stderr at the end.",
        "RATE");
    const QCommandLineOption seed("seed", "Seed of the noise, the chunk sizes and the bit flips.",
                                  "N", "1");
    const QCommandLineOption load("load", "Load the register's memory file at start.", "FILE");
    const QCommandLineOption save("save", "Save the register's memory file at the end.", "FILE");
    const QCommandLineOption rom("rom", "ROM image for memory page reads.", "FILE");
    const QCommandLineOption ram("ram", "RAM image for memory page reads (page 0 is the identity).",
                                 "FILE");
    const QCommandLineOption memory(
        "memory",
        "ROM and RAM images in one file for memory page reads: the ROM is its first half, the "
        "RAM its second (without it, or --rom and --ram, a fixed pattern and the identity).",
        "FILE");
    const QCommandLineOption firmwareOut(
        "firmware-out",
        "After each program download, write the program the register received to FILE (the "
        "pages below the first block come from the ROM).",
        "FILE");
    // Options are added in several groups; --help lists them in the order they are added.
    p.addOption(model);
    p.addOptions({link,      quiet,  log,           logFile, speed,  type,   decimals,
                  uncleared, onSale, pluWithReport, sales,   status, silent, silence,
                  nak,       busy,   badChecksum,   noise,   split,  pace,   seed,
                  load,      save,   rom,           ram,     report});
    const QCommandLineOption logoOut(
        "logo-out", "Write every logo received as DIR/head-logo.png or DIR/tail-logo.png.", "DIR");
    const QCommandLineOption sdCard("sd-card",
                                    "Write the register's tables as its SD card holds them into "
                                    "DIR, at start and again at the end.",
                                    "DIR");
    p.addOptions({logoOut, sdCard});
    const QCommandLineOption tablesIn(
        "tables-in",
        "Start with the bytes of DIR/NAME.bin in table NAME (" + TableNames() +
            "), as the register holds them: records back to back, for the model set; a shorter "
            "file fills the table's beginning.",
        "DIR");
    const QCommandLineOption tablesOut(
        "tables-out", "At the end, write every table's bytes as DIR/NAME.bin.", "DIR");
    p.addOptions({tablesIn, tablesOut});
    p.addOptions({memory, firmwareOut});
    p.addOptions({tcp, tcpBaud});
    p.addOption(corrupt);
    const QCommandLineOption count(
        "count",
        "Serve N registers, each with its own memory, on the TCP ports PORT .. PORT+N-1 of --tcp\n"
        "(PORT 0: a free port each). Every option then applies to each register; --load,\n"
        "--save and --memory name a folder that holds register I's file as I.mem (I.bin for\n"
        "--memory), I = 1..N; a register whose file is missing starts empty. stdout gets one\n"
        "line per register: its device path and tcp://HOST:PORT.",
        "N");
    p.addOption(count);
    const QCommandLineOption silentRegisters(
        "silent-registers",
        "With --count: registers I,J,... (1..N) hear everything and answer nothing; the others\n"
        "answer as usual (one register of a shop switched off).",
        "LIST");
    p.addOption(silentRegisters);
    // process handles --help and --version itself and ends the program on an unknown option or a
    // missing option value, so only well-formed options reach the checks below.
    p.process(app);
    if (!p.positionalArguments().isEmpty())
        return Fail("unexpected argument " + p.positionalArguments().first() + " (see --help)");

    // One register unless --count says otherwise (1..1000). Registers are told apart only by TCP
    // port, so --count requires --tcp.
    int registers = 1;
    if (p.isSet(count)) {
        if (!ReadInt(p.value(count), 1, 1000, registers)) return Fail("--count: 1..1000");
        if (!p.isSet(tcp))
            return Fail("--count: the registers are told apart by their TCP port: give --tcp PORT");
    }
    // These options each name a single path or link, so they cannot be shared by several registers
    // and are refused with --count.
    if (registers > 1)
        for (const QCommandLineOption *one :
             {&link, &tablesIn, &tablesOut, &sdCard, &logoOut, &firmwareOut})
            if (p.isSet(*one))
                return Fail("--" + one->names().first() + " is for one register, not with --count");
    // With --count, --load and --memory must name an existing folder of per-register files. --save
    // is exempt because its folder is created at the end.
    if (registers > 1)
        for (const QCommandLineOption *folder : {&load, &memory})
            if (p.isSet(*folder) && !QFileInfo(p.value(*folder)).isDir())
                return Fail("--" + folder->names().first() + " " + p.value(*folder) +
                            ": with --count, a folder holding I" +
                            (folder == &load ? ".mem" : ".bin") + " for register I");

    // Holds 1-based register numbers. "2, 5" gives 2 and 5 after trimming, and "2,,5" fails on the
    // empty item. A repeated number does no harm, since the list is only tested with contains.
    QList<int> silentOnes;
    if (p.isSet(silentRegisters)) {
        if (!p.isSet(count))
            return Fail(
                "--silent-registers picks registers of --count; for one register: --silent");
        for (const QString &item : p.value(silentRegisters).split(',')) {
            int which = 0;
            if (!ReadInt(item.trimmed(), 1, registers, which))
                return Fail(
                    QString("--silent-registers: register numbers 1..%1, e.g. 2,5").arg(registers));
            silentOnes << which;
        }
    }

    // --log-file takes precedence over --log. The file is opened for appending, and it is closed
    // at the end only when it is not stdout.
    FILE *logOut = nullptr;
    if (p.isSet(logFile)) {
        logOut = std::fopen(QFile::encodeName(p.value(logFile)).constData(), "a");
        if (!logOut) return Fail("cannot write " + p.value(logFile));
    } else if (p.isSet(log)) {
        logOut = stdout;
    }

    // group[i] is register i+1, counting from zero. configure runs on each before anything is
    // opened.
    TEcrSimGroup group(registers);
    // Everything the options say about one register; the reason when they
    // cannot be followed.
    const auto configure = [&](TEcrSimulator &sim, int which) -> QString {
        TSimRegister &reg = sim.Register();
        int v = 0;
        // The file of register `which` that an option names: the option's
        // own file, or with --count register I's file in its folder.
        const auto fileOf = [&](const QCommandLineOption &option, const char *ext) {
            return registers == 1
                       ? p.value(option)
                       : QDir(p.value(option)).filePath(QString::number(which + 1) + ext);
        };
        const QString prefix = registers == 1 ? QString() : QString("register %1: ").arg(which + 1);

        // With --count a folder may hold the files of some registers only.
        const bool loaded =
            p.isSet(load) && (registers == 1 || QFileInfo::exists(fileOf(load, ".mem")));
        if (loaded) {
            QString error;
            if (!reg.Load(fileOf(load, ".mem"), &error))
                return QString(fileOf(load, ".mem") + ": " + error);
        }
        // --memory follows the same missing-file rule. The image is split in equal halves, e.g. a
        // 65536-byte file gives a 32768-byte ROM and a 32768-byte RAM. An empty or odd-sized file
        // is refused.
        if (p.isSet(memory) && (registers == 1 || QFileInfo::exists(fileOf(memory, ".bin")))) {
            QFile f(fileOf(memory, ".bin"));
            if (!f.open(QIODevice::ReadOnly)) return QString(f.fileName() + ": " + f.errorString());
            const QByteArray image = f.readAll();
            if (image.isEmpty() || image.size() % 2 != 0)
                return QString(
                    "--memory: the file must hold the ROM and the RAM, two halves of equal size");
            reg.SetRom(image.left(image.size() / 2));
            reg.SetRam(image.mid(image.size() / 2));
        }
        // Runs after --memory, so --rom or --ram replaces the half it names. These use p.value
        // directly, so with --count every register reads the same file.
        for (const auto &[option, setImage] :
             {std::pair{&rom, &TSimRegister::SetRom}, std::pair{&ram, &TSimRegister::SetRam}}) {
            if (!p.isSet(*option)) continue;
            QFile f(p.value(*option));
            if (!f.open(QIODevice::ReadOnly)) return QString(f.fileName() + ": " + f.errorString());
            (reg.*setImage)(f.readAll());
        }
        // The speed is always checked, because it has a default of "115200". It is applied only
        // when --speed was given or no memory file was loaded, so a loaded register keeps the base
        // speed the load left unless --speed overrides it.
        if (!ReadInt(p.value(speed), 1200, 230400, v))
            return QString("--speed: a speed in baud, e.g. 38400");
        if (p.isSet(speed) || !loaded) reg.SetBaseBaud(v);
        // The model is set before --type is read, so an explicit type code is written last to
        // status byte 16.
        if (p.isSet(model)) {
            if (!ReadInt(p.value(model), 0, ModelCount - 1, v))
                return QString(QString("--model: 0..%1").arg(ModelCount - 1));
            reg.SetModel(v);
        }
        if (p.isSet(type)) {
            if (!ReadInt(p.value(type), 0, 255, v)) return QString("--type: 0..255");
            reg.SetTypeCode(v);
        }
        if (p.isSet(decimals)) {
            if (!ReadInt(p.value(decimals), 0, 255, v)) return QString("--decimals: 0..255");
            reg.SetStatusByte(simstatus::PriceDecimals, uint8_t(v));
        }
        if (p.isSet(uncleared)) reg.SetStatusByte(simstatus::ReportNotCleared, 1);
        if (p.isSet(onSale)) reg.SetStatusByte(simstatus::OnSale, 1);
        if (p.isSet(pluWithReport)) reg.SetStatusByte(simstatus::PLUChangeWithReport, 1);
        // The full unsigned 32-bit range, with base-0 parsing as in ReadInt, e.g. "0x10" is 16.
        if (p.isSet(sales)) {
            bool ok = false;
            const uint n = p.value(sales).toUInt(&ok, 0);
            if (!ok) return QString("--sales: a number 0..4294967295");
            reg.SetSalesCount(n);
        }
        if (p.isSet(report)) {
            QFile f(p.value(report));
            if (!f.open(QIODevice::ReadOnly))
                return QString("--report: cannot read " + p.value(report));
            SetSimReportText(reg, f.readAll());
        }
        // Applied after the named status options, so an I=V entry on the same byte wins. "1=2=3"
        // splits into three parts and is refused.
        for (const QString &s : p.values(status)) {
            const QStringList iv = s.split('=');
            int index = 0, value = 0;
            if (iv.size() != 2 || !ReadInt(iv[0], 0, 255, index) || !ReadInt(iv[1], 0, 255, value))
                return QString("--status " + s + ": I=V with I and V in 0..255");
            reg.SetStatusByte(index, uint8_t(value));
        }
        // The if-initialiser keeps `why` local. Tables load after the memory file, so where the
        // two overlap the table files' bytes are kept.
        if (QString why; p.isSet(tablesIn) && !LoadTables(reg, p.value(tablesIn), why))
            return QString("--tables-in: " + why);
        // Silent either for every register via --silent, or for this one when its 1-based number
        // is in --silent-registers.
        reg.SetSilent(p.isSet(silent) || silentOnes.contains(which + 1));
        // Each of the three options may be repeated. Every SPEC is parsed with its own fault kind,
        // and all parsed faults are added to the register; the first bad SPEC ends the run.
        for (const auto &[option, kind] :
             {std::pair{&silence, TSimFault::Silence}, std::pair{&nak, TSimFault::Nak},
              std::pair{&busy, TSimFault::Busy}}) {
            for (const QString &spec : p.values(*option)) {
                QList<TSimFault> faults;
                QString error;
                if (!TSimFault::ParseList(spec, kind, faults, &error))
                    return QString("--" + option->names().first() + ": " + error);
                for (const TSimFault &f : faults) reg.AddFault(f);
            }
        }
        if (p.isSet(badChecksum)) {
            if (!ReadInt(p.value(badChecksum), 1, 1000000, v))
                return QString("--bad-checksum: 1 or more");
            reg.SetCorruptEvery(v);
        }
        if (p.isSet(noise)) {
            if (!ReadInt(p.value(noise), 0, 4096, v)) return QString("--noise: 0..4096");
            sim.Line.NoiseBytes = v;
        }
        // A trailing % divides by 100, so "0.1%" and "0.001" give the same rate. !(rate >= 0) also
        // catches NaN. "150%" gives 1.5 and is refused.
        if (p.isSet(corrupt)) {
            QString text = p.value(corrupt).trimmed();
            const bool percent = text.endsWith('%');
            if (percent) text.chop(1);
            bool ok = false;
            const double rate = text.toDouble(&ok) / (percent ? 100 : 1);
            if (!ok || !(rate >= 0) || rate > 1)
                return QString("--corrupt: a rate in 0..1, or 0%..100%");
            sim.Line.CorruptRate = rate;
        }
        // Set on every run, so each is false unless its option is given.
        sim.Line.SplitChunks = p.isSet(split);
        sim.Line.Pace = p.isSet(pace);
        // Default "1". Equal seeds give the same noise bytes, chunk sizes and bit flips from run
        // to run.
        if (!ReadInt(p.value(seed), 0, 0x7FFFFFFF, v)) return QString("--seed: a number");
        sim.Line.Seed = uint32_t(v);

        // The sink copies the FILE pointer and the prefix ("register 3: " with --count). It
        // flushes after each line, so the log can be followed live and holds everything received
        // before a kill.
        if (logOut)
            reg.SetLogSink([logOut, prefix](const QString &line) {
                std::fprintf(logOut, "%s%s\n", qPrintable(prefix), qPrintable(line));
                std::fflush(logOut);
            });

        // Checked even without --tcp, because the value also feeds the start-up messages and the
        // speed-mismatch warning.
        if (!ReadInt(p.value(tcpBaud), 1200, 230400, v))
            return QString("--tcp-baud: a speed in baud, e.g. 115200");
        sim.Line.TcpBaud = v;
        // What a program download brought: a line on stderr, and the program in a file.
        const QString firmwareFile = p.value(firmwareOut);
        const bool quietRun = p.isSet(quiet);
        // --quiet hides the download report only when its checksum matches; a mismatch is always
        // reported. A failed file write is reported, but serving goes on.
        reg.SetProgramSink([firmwareFile, quietRun, prefix](const TSimFirmware &f) {
            if (!quietRun || !f.SumMatches())
                std::fprintf(stderr, "veltrano-ecr-sim: %s%s\n", qPrintable(prefix),
                             qPrintable(f.Report()));
            QString why;
            if (!firmwareFile.isEmpty() && !SaveFileAtomically(firmwareFile, f.Image, &why))
                std::fprintf(stderr, "veltrano-ecr-sim: cannot write %s: %s\n",
                             qPrintable(firmwareFile), qPrintable(why));
            std::fflush(stderr);
        });

        return QString();
    };
    // Registers are configured in order, and the first error ends the program before any device is
    // opened.
    for (int i = 0; i < registers; ++i)
        if (const QString why = configure(group[i], i); !why.isEmpty()) return Fail(why);
    // Register 1. The logo, SD card and table outputs and the summaries below use only it; with
    // --count those options were refused, and the summary shows register 1's speed and model for
    // all.
    TEcrSimulator &sim = group[0];
    TSimRegister &reg = sim.Register();

    QString error;
    if (p.isSet(logoOut)) {
        const QString dir = p.value(logoOut);
        if (!QDir().mkpath(dir)) return Fail("--logo-out: cannot make the folder " + dir);
        const bool quietly = p.isSet(quiet);
        // Every received logo overwrites DIR/head-logo.png or DIR/tail-logo.png, so only the
        // latest of each kind is left. A failed write is reported and serving goes on.
        NotifyLogos(reg, [dir, quietly](TLogoKind kind, const QByteArray &record) {
            const QString path = QDir(dir).filePath(LogoPngName(kind));
            QString why;
            if (!SaveLogoPng(record, path, &why))
                std::fprintf(stderr, "veltrano-ecr-sim: %s: %s\n", qPrintable(path),
                             qPrintable(why));
            else if (!quietly)
                std::fprintf(stderr, "veltrano-ecr-sim: logo received, written to %s\n",
                             qPrintable(path));
        });
    }
    // The SD card image is written before the devices open, from the configured tables, and again
    // after Run, with what the session changed.
    if (p.isSet(sdCard) && !WriteSimSDCard(reg, p.value(sdCard), &error))
        return Fail("--sd-card: " + error);
    // Devices are opened before the link is made and the TCP listener is set up, so both refer to
    // an open device.
    if (!group.Open(&error)) return Fail(error);
    if (p.isSet(link) && !sim.MakeLink(p.value(link), &error)) return Fail(error);
    // The split is at the last colon, so "[::1]:5000" gives host "[::1]" and port 5000, and the
    // brackets are removed below. Without a colon, mid(0) takes the whole text as the port and the
    // host is 127.0.0.1.
    if (p.isSet(tcp)) {
        const QString spec = p.value(tcp);
        const qsizetype colon = spec.lastIndexOf(':');
        const QString host = colon < 0 ? QStringLiteral("127.0.0.1") : spec.left(colon);
        int port = 0;
        if (!ReadInt(spec.mid(colon + 1), 0, 65535, port))
            return Fail("--tcp: [HOST:]PORT with PORT in 0..65535");
        // Port 0 picks a free port for each register, so only a fixed base is checked; e.g. 10
        // registers from 65530 would need up to 65539 and are refused.
        if (port != 0 && port + registers - 1 > 65535)
            return Fail(QString("--tcp: %1 registers from port %2 go beyond port 65535")
                            .arg(registers)
                            .arg(port));
        if (!group.ListenTcp(QString(host).remove('[').remove(']'), uint16_t(port), &error))
            return Fail("--tcp " + error);
    }

    // Ready for Ctrl+C and kill before anyone learns the device: a caller may
    // end the simulator as soon as it has read the path.
    Running = &group;
    // Zero-initialised, so no flags are set. The same handler serves all three signals, which
    // leaves SIGHUP from a closed terminal ending the run like Ctrl+C.
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);

    if (registers == 1) {
        std::printf("%s\n", qPrintable(sim.DevicePath()));
        if (p.isSet(tcp)) std::printf("%s\n", qPrintable(sim.TcpAddress()));
    } else {
        for (int i = 0; i < registers; ++i)
            std::printf("%s %s\n", qPrintable(group[i].DevicePath()),
                        qPrintable(group[i].TcpAddress()));
    }
    std::fflush(stdout);
    // Human-readable summaries go to stderr only without --quiet, so stdout keeps just the
    // machine-readable lines.
    if (!p.isSet(quiet) && registers > 1)
        std::fprintf(stderr,
                     "veltrano-ecr-sim: %d registers on %s .. %s, each listening at %d baud "
                     "behind a device server whose line runs at %d baud, model %d (%s). "
                     "Ctrl+C ends.\n",
                     registers, qPrintable(group[0].TcpAddress()),
                     qPrintable(group[registers - 1].TcpAddress()), reg.BaseBaud(),
                     sim.Line.TcpBaud, reg.Model(), ModelRow(reg.Model()).Name);
    if (!p.isSet(quiet) && registers == 1) {
        std::fprintf(stderr,
                     "veltrano-ecr-sim: register on %s%s, listening at %d baud, model %d "
                     "(%s), type code %d.\n"
                     "Set [Comm] COM1=%s in %s and choose COM1. Ctrl+C ends.\n",
                     qPrintable(sim.DevicePath()),
                     p.isSet(link) ? qPrintable(" (link " + p.value(link) + ")") : "",
                     reg.BaseBaud(), reg.Model(), ModelRow(reg.Model()).Name,
                     uint8_t(reg.Status()[simstatus::TypeCode]),
                     qPrintable(p.isSet(link) ? p.value(link) : sim.DevicePath()),
                     qPrintable(QDir::toNativeSeparators(
                         ProgramDirFor(QCoreApplication::applicationDirPath()) + "/SYSTEM.CFG")));
        // A device server passes bytes at its own line speed, so a register listening at another
        // speed is unreachable over TCP; this warns instead of refusing.
        if (p.isSet(tcp) && reg.BaseBaud() != sim.Line.TcpBaud)
            std::fprintf(stderr,
                         "veltrano-ecr-sim: the register listens at %d baud, the device server's "
                         "line runs at %d: the program does not reach it over TCP.\n",
                         reg.BaseBaud(), sim.Line.TcpBaud);
        if (p.isSet(tcp))
            std::fprintf(stderr,
                         "veltrano-ecr-sim: and behind a device server on %s (its line at %d "
                         "baud): --port %s, or [Comm] COM1=%s.\n",
                         qPrintable(sim.TcpAddress()), sim.Line.TcpBaud,
                         qPrintable(sim.TcpAddress()), qPrintable(sim.TcpAddress()));
    }

    // Blocks while serving; it returns once the group has stopped, e.g. after OnSignal called
    // Stop.
    group.Run();
    // Cleared before Close, so a late signal does not reach a group that is shutting down.
    Running = nullptr;
    group.Close();
    // The loop tests register 1's CorruptRate, which stands for all because every register got the
    // same rate from configure. With no corruption nothing is printed.
    for (int i = 0; i < registers && sim.Line.CorruptRate > 0; ++i) {
        const TSimLineCounts c = group[i].LineCounts();
        std::fprintf(
            stderr,
            "veltrano-ecr-sim: %sbits flipped in %lld of %lld bytes heard and %lld of %lld "
            "sent; frames heard %lld (%lld dropped, %lld taken though changed), frames "
            "sent %lld (%lld damaged, %lld changed yet passing), answers changed %lld\n",
            qPrintable(registers == 1 ? QString() : QString("register %1: ").arg(i + 1)),
            qlonglong(c.FlipsHeard), qlonglong(c.BytesHeard), qlonglong(c.FlipsSent),
            qlonglong(c.BytesSent), qlonglong(c.FramesHeard), qlonglong(c.FramesHeardDamaged),
            qlonglong(c.FramesHeardWrong), qlonglong(c.FramesSent), qlonglong(c.FramesSentDamaged),
            qlonglong(c.FramesSentWrong), qlonglong(c.AnswersChanged));
    }

    // With --count, --save names a folder that is created here if needed. A single save file's
    // folder is not created.
    if (p.isSet(save) && registers > 1 && !QDir().mkpath(p.value(save)))
        return Fail("--save: cannot make the folder " + p.value(save));
    // Every register is saved, whether it was loaded or started empty; with --count register 3
    // goes to "SAVE/3.mem". The first failure stops the saving and ends with status 2.
    for (int i = 0; i < registers && p.isSet(save); ++i) {
        const QString file = registers == 1
                                 ? p.value(save)
                                 : QDir(p.value(save)).filePath(QString::number(i + 1) + ".mem");
        if (!group[i].Register().Save(file, &error)) return Fail(file + ": " + error);
    }
    if (p.isSet(sdCard) && !WriteSimSDCard(reg, p.value(sdCard), &error))
        return Fail("--sd-card: " + error);
    // Written last, after the memory file and the SD card, from register 1's tables as the session
    // left them.
    if (p.isSet(tablesOut) && !SaveTables(reg, p.value(tablesOut), error))
        return Fail("--tables-out: " + error);
    // Closes only a --log-file stream; stdout stays open until the process exits.
    if (logOut && logOut != stdout) std::fclose(logOut);
    return 0;
}
