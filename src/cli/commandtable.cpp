// veltrano-cli's table of options and table of commands, the checks of a
// command line that follow from them, and the help made from them.
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>
#include <iterator>

#include "clicommand.h"
#include "clilogosd.h"
#include "csvcommands.h"
#include "registercommands.h"
#include "registerlistcommands.h"
#include "servicecommands.h"
#include "session/registry.h"
#include "session/sessions.h"
#include "session/sessionworker.h"
#include "terminaloperator.h"

namespace {

using O = TCliOpt;

// Row i must carry Id TCliOpt(i), which is checked below. A Help text is printed line by line
// exactly as written and never rewrapped, so its \n breaks set the layout beside the 23-column
// name. In a Misuse text, %1 becomes the commands that take the option and %2 the command given.
// --items and --range share one Misuse text. --port, --trace and --register use only %2, because
// every command that lacks them is one that does not talk to the register. A Values list refuses
// any value outside it with the Misuse text.
constexpr TCliOption Options[] = {
    {O::Dir, "dir", "DIR",
     "program folder holding SYSTEM.CFG (default: the folder\n"
     "of this program; for an installed program the user's\n"
     "data folder ~/.local/share/veltrano)"},
    {O::Port, "port", "PORT",
     "COM1 .. COM10 or just the number (mapped by [Comm] COMn of\n"
     "SYSTEM.CFG), or a device path such as /dev/ttyUSB0, or\n"
     "tcp://HOST:PORT for a register behind a serial device\n"
     "server or ser2net in raw TCP mode (its line at 115200\n"
     "baud) (default: [Comm] Port)",
     "%2 does not talk to the register"},
    {O::Items, "items", "LIST",
     "comma list of items (default: plu,department,recycling)\n"
     "  download: plu, department, recycling, parameter, vat,\n"
     "            message, serviceinfo, fastkeys, tariff,\n"
     "            cars, headlogo or taillogo (with --logo)\n"
     "  upload:   plu, department, recycling, parameter,\n"
     "            fastkeys\n"
     "(parameter, vat, message, serviceinfo, fastkeys,\n"
     "tariff and cars are the tables SYSTEM.CFG keeps: a\n"
     "download sends them from there, an upload stores them\n"
     "there; fastsalebutton is another name for fastkeys)",
     "--items and --range are only for %1"},
    {O::Range, "range", "FIRST-LAST",
     "PLU numbers of a PLU transfer (default: download: rows 1\n"
     "to the file's last row with a name; upload: the whole\n"
     "PLU table of the model). Rows of the range without a\n"
     "name clear those PLUs on the register.",
     "--items and --range are only for %1"},
    {O::Backup, "backup", nullptr,
     "download: first read what the download overwrites from\n"
     "the register into backups/<date and time>/ of the\n"
     "program folder (or --backup-dir); nothing is sent when\n"
     "the backup fails"},
    {O::BackupDir, "backup-dir", "DIR", "the folder that holds the backups"},
    {O::Verify, "verify", nullptr,
     "download: read back every record sent and compare it\n"
     "byte for byte; a differing record is sent once more;\n"
     "exit status 4 when a difference remains (listed on\n"
     "stderr). upload: read every block until two reads\n"
     "agree. Without it the summary says \"not verified\"",
     "--verify is only for %1"},
    {O::Changed, "changed", nullptr,
     "download: send only the records that differ from what\n"
     "the register is known to hold (after a spot check that\n"
     "reads back the records about to change and eight others;\n"
     "exit status 5, nothing sent, when one differs)"},
    {O::Logo, "logo", "FILE",
     "the picture of a headlogo or taillogo download: a\n"
     "Windows bitmap, PNG or any picture format Qt reads, of\n"
     "at most 8192 bytes (colours are dithered to black and\n"
     "white; at most 384 pixels wide)",
     "--logo is only for a %1 of headlogo or taillogo"},
    {O::Out, "out", "FILE",
     "report: write the text to FILE (default: stdout);\n"
     "dump: write the pages to FILE and the listing to\n"
     "FILE.log. FILE - is stdout; a device or a pipe is\n"
     "written directly (a dump into one has no listing)"},
    {O::Base, "base", "HEX", "dump: the first page, hexadecimal (default 0)"},
    {O::Count, "count", "N", "dump: the number of 256-byte pages (default 8)"},
    {O::Area, "area", "rom|ram", "dump: the memory to read (default rom)"},
    {O::AccessCodeFile, "access-code-file", "FILE",
     "program, passwd access: the access code is the first\n"
     "line of FILE (default: typed at the terminal, unseen)"},
    {O::PasswordFile, "password-file", "FILE",
     "download --items serviceinfo, restore of a backup\n"
     "with parameters, passwd service: the service\n"
     "password is the first line of FILE (default: typed\n"
     "at the terminal, unseen)"},
    {O::NewFile, "new-file", "FILE",
     "passwd: the new value is the first line of FILE\n"
     "(default: typed twice at the terminal, unseen)"},
    {O::Yes, "yes", nullptr, "program: send without asking"},
    {O::Trace, "trace", "FILE", "append every frame and answer byte to FILE",
     "%2 does not talk to the register"},
    {O::Table, "table", "TABLE", "export and import: plu (default) or department",
     "--table is plu or department, for %1", "plu|department"},
    {O::Update, "update", nullptr,
     "import: change only the columns the file has, in the rows\n"
     "whose key matches a line (see import --help)"},
    {O::Key, "key", "KEY",
     "import --update: how a line names its row: barcode\n"
     "(default for PLU), no (default for departments) or name",
     "--key is barcode, no or name, for %1 --update", "barcode|no|name"},
    {O::Add, "add", nullptr,
     "import --update: lines that match no row go into the\n"
     "first empty rows (they need a name)"},
    {O::DryRun, "dry-run", nullptr,
     "import --update: print the changes and the summary and\n"
     "write nothing"},
    {O::Map, "map", "LIST",
     "import: the file's own column names, \"Cena det.=price,\n"
     "Symbol=no\" (a name after = as in a header: price,\n"
     "barcode, name, no, department, stock, vat ...; nothing or\n"
     "- after = ignores the column)"},
    {O::Quiet, "quiet", nullptr, "no status lines and no progress bar"},
    {O::Help, "help", nullptr, "this text"},
    {O::Version, "version", nullptr, "the program's version"},
    {O::Register, "register", "NAME",
     "the register NAME of [Registers] in SYSTEM.CFG (instead\n"
     "of --port; its session speed from [RegisterSpeeds]);\n"
     "log: only that register's lines",
     "%2 does not talk to the register"},
    {O::Last, "last", "NAME",
     "restore: the newest backup of the register NAME of\n"
     "[Registers], sent to that register (instead of DIR)"},
    {O::Since, "since", "DATE", "log: the lines from DATE on (yyyy-mm-dd[Thh:mm])"},
    {O::Registers, "registers", "LIST",
     "the command on each register of LIST: names of\n"
     "[Registers] (NAME,NAME), a group of [RegisterGroups] or\n"
     "all; several sessions at once (--jobs)"},
    {O::Jobs, "jobs", "N", "--registers: at most N sessions at once (default 8)"},
    {O::RetryFailed, "retry-failed", nullptr,
     "the command on the registers that failed in the last\n"
     "--registers run (of the same command) only"},
    {O::Names, "names", nullptr,
     "registers: a line \"register NAME\" or \"group NAME\" for\n"
     "each register and group, and nothing else (bash\n"
     "completes --register and --registers with them)"},
};
// One row per enum value: an enum value without a row, or an extra row, stops the build.
static_assert(std::size(Options) == CliOptCount);
// Runs at compile time. CliOption indexes this array by the enum's value, so a row out of place
// would give another option's name, help and checks.
constexpr bool RowsInOrder() {
    for (int i = 0; i < CliOptCount; ++i)
        if (int(Options[i].Id) != i) return false;
    return true;
}
static_assert(RowsInOrder(), "row i of the options is TCliOpt(i)");

// Taken by every command.
constexpr TCliOpts Everywhere = Opts({O::Dir, O::Quiet, O::Help, O::Version});
// Taken by every command that talks to the register.
constexpr TCliOpts LinkOptions = Opts({O::Port, O::Trace, O::Register});
// Taken by the commands that run on several registers at once.
constexpr TCliOpts MultiOptions = Opts({O::Registers, O::Jobs, O::RetryFailed});

// Each row gives the name, the positional arguments, how many of them are required, the message
// when fewer are given, and the options beyond Everywhere (plus LinkOptions when Register is set).
// Then come whether it talks to the register, the summary, the help and the handler. With Required
// 0 the Missing text is never used, since the given count cannot be below zero, and the usage line
// shows those arguments in brackets. A row with Register false that lists Port, Trace and Register
// accepts them, and CommandHelp adds a note saying so.
const TCliCommand Commands[] = {
    {"test", "", 0, nullptr, MultiOptions, true,
     "connect, read the register's status and model, store the model in SYSTEM.CFG (run it once "
     "before transfers)",
     "The transfers, the checks of the rows, the logo downloads and sdimport go by the model "
     "stored in SYSTEM.CFG: run test again when another register is attached. The model line "
     "(\"Register model N: NAME\") is printed on stdout.\n\n"
     "Exit status: 0 done; 1 the session failed or the model line could not be written; 130 "
     "Ctrl+C.",
     HandleTest},
    {"download", "FILE.PLU", 0, nullptr,
     Opts({O::Items, O::Range, O::Backup, O::BackupDir, O::Verify, O::Logo, O::PasswordFile,
           O::Changed}) |
         MultiOptions,
     true,
     "send the item file set FILE.PLU / .DEP / .RCY (and the settings items of SYSTEM.CFG) to "
     "the register",
     "Sends the items of --items. plu, department and recycling come from the item file set "
     "FILE.PLU / .DEP / .RCY (FILE without an extension stands for FILE.PLU; the other items "
     "take no FILE); parameter, vat, message, serviceinfo, fastkeys, tariff and cars come from "
     "SYSTEM.CFG; headlogo and taillogo from the picture of --logo. A table is never sent "
     "without its file: department and recycling named in --items need FILE.DEP and FILE.RCY; "
     "without --items a table whose file is missing (or departments without a name) is left "
     "out, and a \"Not sent:\" line says so. Items that the model found by the last test does "
     "not have (tariff on models without tariffs) are refused.\n\n"
     "The rows about to be sent get the checks of the grid first: nothing is sent when one "
     "fails. Without --range the PLU rows go from 1 to the file's last row with a name; rows of "
     "the range without a name clear those PLUs on the register. serviceinfo goes only with the "
     "service password (--password-file, or typed at the terminal).\n\n"
     "Exit status: 0 done; 1 the session or the backup failed; 2 wrong usage, a file that "
     "cannot be read, a row that fails the checks or a service password that is not right "
     "(nothing is sent then); 3 the register refused some PLU or department records, or "
     "SYSTEM.CFG holds cars beyond the 96 the register takes (they are listed); 4 --verify found "
     "records that still differ; 5 --changed found the register changed (nothing is sent "
     "then); 130 Ctrl+C. A PLU download that "
     "broke off names the --range to go on with.\n\n"
     "With --changed only the PLU and department records that differ from the register's known "
     "image (what the last download, upload, verification, backup or restore of this register "
     "left known, kept in registers/ of the program folder by port and model) are sent, and the "
     "recycling area, parameters and fast keys only when any of their bytes differ. Before the "
     "first write every record about to change and at least eight others are read back: when "
     "one differs from the image (the register was programmed elsewhere, or another register is "
     "on the line) nothing is sent and the exit status is 5. With no image of this register the "
     "exit status is 2. Run upload or a full download to get an image; diff shows what "
     "--changed would send.",
     HandleDownload},
    {"diff", "FILE.PLU", 0, nullptr,
     Opts({O::Items, O::Range, O::Port, O::Trace, O::Register}) | MultiOptions, false,
     "show what a download of FILE.PLU would change on the register, from what it is known to "
     "hold, without connecting",
     "One line on stdout for every changed record and field (\"PLU 17 MILK: Unit price 2.49 -> "
     "2.59\", \"PLU 18: new item BREAD\", \"PLU 19 OLD: cleared\", \"department 3: Tax 1 -> 2\", "
     "records the program does not know: \"PLU 20 TEA: not known\"), then the count. The "
     "register is the one on --port (default [Comm] Port) of the model stored by the last test; "
     "--items and --range as for download; FILE.PLU is needed only for plu, department and "
     "recycling (diff --items vat compares the VAT rates of SYSTEM.CFG).\n\n"
     "Exit status: 0 nothing would change; 1 something would; 2 wrong usage, a file that cannot "
     "be read, or no image known of that register (or none of these records): upload from it or "
     "run a full download first.",
     HandleDiff},
    {"upload", "FILE.PLU", 0, nullptr, Opts({O::Items, O::Range, O::Verify}) | MultiOptions, true,
     "read the register's tables and save them as the item file set FILE.PLU / .DEP / .RCY "
     "(FILE without an extension stands for FILE.PLU; only plu, department and recycling use "
     "it)",
     "Reads the items of --items. plu, department and recycling are saved as the item file set "
     "FILE.PLU / .DEP / .RCY: only the files of the tables read are written, and they must be "
     "writable before anything is read. parameter and fastkeys are stored in SYSTEM.CFG. "
     "Without --range the whole PLU table of the model is read. Every record read is checked "
     "(packed digits, departments, taxes and name bytes in range) and a block that cannot be right "
     "is read again; with --verify every block is read until two reads agree. Items that the model "
     "found by "
     "the last test does not let the operator read (recycling and fastkeys of the taxi model) are "
     "refused, and left out of the default --items.\n\n"
     "Exit status: 0 done; 1 the session failed or its result could not be saved; 2 wrong "
     "usage, an item the model does not have, or a file that cannot be written; 130 Ctrl+C.",
     HandleUpload},
    {"report", "", 0, nullptr, Opts({O::Out}), true, "read the register's text PLU report",
     "The report goes to stdout, or with --out to FILE (in code page 1250, with CR LF line "
     "ends). A file is replaced only when the whole report is on the disk; "
     "one that cannot be written stops the run before the register is called. A register "
     "with no PLU sales sends an empty report: stdout (or FILE) stays empty, stderr says "
     "so, and the exit status is 0 (the report was read).\n\n"
     "Exit status: 0 done; 1 the session failed or the report could not be written; 2 wrong "
     "usage or an --out file that cannot be written; 130 Ctrl+C.",
     HandleReport},
    {"restore", "DIR", 0, nullptr, Opts({O::PasswordFile, O::Last, O::BackupDir}) | MultiOptions,
     true,
     "send a backup (a folder made by --backup) back to the register: the register's own bytes "
     "as the backup read them",
     "DIR is a folder that download --backup made (backups lists them). The records it read go "
     "back to the register byte for byte, and no others: the PLUs of its range, the departments "
     "the download sent, the recycling area, the parameter image, the fast sale buttons. Nothing "
     "is checked or converted on the way, so what the register held is what it gets back. "
     "Before anything is sent the backup's manifest (image.txt) is checked: a file missing, cut "
     "short or changed, or a manifest that was edited, stops the restore. So does a register of "
     "another model, record width or price decimals than the backup's. A backup that holds the "
     "parameters holds the service information too: it goes only with the service password "
     "(--password-file, or typed at the terminal). Tariffs, cars, logos and the sales figures "
     "are not in a backup.\n\n"
     "Exit status: 0 done; 1 the session failed; 2 DIR holds no backup that can be sent, the "
     "register is not one it can go to, or the service password is not right (nothing is sent "
     "then); 3 the register refused some records; 130 Ctrl+C. A PLU restore that broke off names "
     "the --range it stopped at.",
     HandleRestore},
    // The backups, the files and the passwords need no register; they take
    // --port and --trace all the same, so that a script may give them to
    // every run.
    {"backups", "", 0, nullptr, Opts({O::BackupDir, O::Port, O::Trace, O::Register}) | MultiOptions,
     false, "list the backups of the program folder (or --backup-dir)",
     "One line for each backup, the newest first: when it was taken, the model, the items, the "
     "PLU range, the register's port and its folder (the DIR of restore). A folder whose "
     "manifest or files were changed is not listed.\n\n"
     "Exit status: 0 done; 1 the list could not be written.",
     HandleBackups},
    {"export", "FILE.PLU OUT.csv", 2, "export needs two files", Opts({O::Table}), false,
     "write the PLU table (or with --table department the department table) of an item file "
     "set as CSV",
     "FILE without an extension stands for FILE.PLU. OUT.csv - writes to stdout; a device or "
     "a pipe is written directly, a regular file replaced only when the whole table is on the "
     "disk. Text cells that a spreadsheet would take for a formula (beginning with = + - @) "
     "begin with ' ; import takes it off again.\n\n"
     "Exit status: 0 done; 2 wrong usage or a file that cannot be read or written.",
     HandleExport},
    {"import", "IN.csv FILE.PLU", 2, "import needs two files",
     Opts({O::Table, O::Update, O::Key, O::Add, O::DryRun, O::Map}), false,
     "replace the PLU (or department) table of an item file set by a CSV file, after the "
     "grid's checks of every cell; with --update change only the rows and columns the file "
     "names (a supplier's price list); the set's other files stay as they are",
     "IN.csv - reads the standard input. "
     "A row that fails a check is listed with its line, and nothing is written then. A file "
     "without a Name column or without a row that holds an item is refused. The item "
     "file set need not exist; FILE without an extension stands for FILE.PLU. Columns are "
     "found by their headers: the grid's titles, English, or what suppliers call them (EAN, "
     "GTIN, kod kreskowy, nazwa, cena brutto, dzia\u0142, stawka, stan ...), whatever the case "
     "and accents; --map names others; unknown columns are listed and ignored.\n\n"
     "With --update the set must exist. Each line names a row by --key (barcode, no or name) "
     "and changes, in that row, only the columns the file has; an empty field leaves its cell "
     "as it is; every other row and cell stays byte for byte. Numbers may have either decimal "
     "separator, a currency and blanks around them (12,50 z\u0142). Lines whose key matches no "
     "row are listed and skipped (--add: put into the first empty rows; they need a name). A "
     "key in two rows, or a line repeating a key with other values, is refused; so is every "
     "changed cell that fails the grid's checks: one refused line and nothing is written. The "
     "changes are printed (\"PLU 17 MILK: Unit price 2.49 -> 2.59\"), then the summary; "
     "--dry-run writes nothing.\n\n"
     "Exit status: 0 done (with --update: every line matched a row); 1 the file could not be "
     "saved; 2 wrong usage, a file that cannot be read or written, or rows that fail the "
     "checks (nothing written); 3 with --update: some lines matched no row, the rest is "
     "applied.",
     HandleImport},
    {"sdimport", "DIR FILE.PLU", 2, "sdimport needs a folder DIR and FILE.PLU",
     Opts({O::Port, O::Trace, O::Register}), false,
     "read the tables a register wrote to its SD card (the \".hex\" files of the folder DIR) "
     "and save them as the item file set FILE.PLU / .DEP / .RCY; its parameters and its fast "
     "sale buttons go into SYSTEM.CFG",
     "Only for the models that write an SD card: the model stored in SYSTEM.CFG decides (run "
     "test first when another register is attached). The item files must be writable before "
     "anything is read.\n\n"
     "Exit status: 0 done; 1 the folder could not be read or the files could not be saved; 2 "
     "wrong usage, a model that writes no SD card, or files that cannot be written.",
     HandleSDImport},
    {"dump", "", 0, nullptr, Opts({O::Out, O::Base, O::Count, O::Area}), true,
     "read pages of the register's memory into TEMP.BIN and the listing TEMP.LOG in the "
     "program folder (--out FILE: into FILE and FILE.log)",
     "--count pages of 256 bytes from page --base of the register's ROM (--area ram: its RAM); "
     "the listing shows them in hexadecimal.\n\n"
     "Exit status: 0 done; 1 the session failed; 2 wrong usage or a file that cannot be "
     "written; 130 Ctrl+C.",
     HandleDump},
    {"program", "FILE", 1, "the program file FILE is missing", Opts({O::AccessCodeFile, O::Yes}),
     true,
     "send a new register program (firmware) from FILE, starting at page [Address] Update of "
     "SYSTEM.CFG; asks for the access code, shows what will be sent and asks before sending",
     "The access code comes from --access-code-file or is typed at the terminal. FILE is "
     "checked before the port opens. Without a terminal to answer on, the question is answered "
     "No unless --yes is given.\n\n"
     "Exit status: 0 sent; 1 the session failed or the sending was not confirmed; 2 wrong "
     "usage, a file that is no program, or an access code that is not right; 130 Ctrl+C.",
     HandleProgram},
    {"passwd", "service|access", 1, "passwd: say which, service or access",
     Opts({O::AccessCodeFile, O::PasswordFile, O::NewFile, O::Port, O::Trace, O::Register}), false,
     "change the service password or the access code (the current one is asked first)",
     "passwd service asks for the service password (--password-file), passwd access for the "
     "access code (--access-code-file); the new value is typed twice, or read from --new-file. "
     "Both are kept in SYSTEM.CFG.\n\n"
     "Exit status: 0 changed; 1 SYSTEM.CFG could not be saved; 2 wrong usage, a current value "
     "that is not right, or a new one that cannot be used.",
     HandlePasswd},
    {"log", "", 0, nullptr, Opts({O::Register, O::Since}), false,
     "list the transfer log: every session that wrote to a register (log/transfers.jsonl of the "
     "program folder)",
     "One line for each session that wrote to a register, the oldest first: when, who, the "
     "register and its address, the command, the items, the PLUs, the result, the verification "
     "and the backup's folder. --register keeps that register's lines, --since the lines from "
     "that day (or minute) on. A line of the file that cannot be read is skipped and counted on "
     "stderr.\n\n"
     "Exit status: 0 done; 1 the log could not be read or the list could not be written; 2 "
     "wrong usage.",
     HandleLog},
    {"registers", "", 0, nullptr, Opts({O::Names}), false,
     "list the registers of [Registers] and the groups of [RegisterGroups] in SYSTEM.CFG",
     "One line for each register: its name, its address and the session speed its handshake asks "
     "for; then one line for each group with its registers. These are the names --register, "
     "--registers and restore --last take.\n\n"
     "Exit status: 0 done (an empty list too); 1 the list could not be written; 2 the list "
     "needs mending (what is wrong is listed).",
     HandleRegisters},
};

// The width of the help and the column its texts start at.
constexpr int HelpWidth = 79;
// Two spaces of indent plus 21 for the name. A name row of 23 characters or more puts its text on
// the following lines. Summaries are wrapped to HelpWidth minus TextColumn, that is 56 characters.
constexpr int TextColumn = 23;

// `text` broken into lines of at most `width` characters, at spaces.
QStringList Wrap(const QString &text, int width) {
    // Words are packed greedily. A word longer than width is never split and stands on a line of
    // its own. Runs of spaces collapse, and an empty text gives an empty list. Example, width 10:
    // "aa bb ccc dddd" gives "aa bb ccc" (9 characters; adding " dddd" would make 14) and then
    // "dddd".
    QStringList lines;
    QString line;
    for (const QString &word : text.split(' ', Qt::SkipEmptyParts)) {
        // The check is made only when the line already holds a word, so the first word always goes
        // in however long it is.
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? "" : " ") + word;
    }
    // The last line is added only if the text had any word.
    if (!line.isEmpty()) lines << line;
    return lines;
}

// A row of a list in the help: the name in the first column and the text
// beside it (under it when the name does not leave room).
QString HelpRow(const QString &name, const QStringList &lines) {
    // Example: "  --dir DIR" is 11 characters, padded to 23 with the first help line after it. "
    // --access-code-file FILE" is 25, so it stands alone and every help line follows under the
    // 23-space indent. An empty lines list gives the name alone.
    const QString indent(TextColumn, ' ');
    QString row = "  " + name;
    int first = 0;
    if (row.size() < TextColumn && !lines.isEmpty()) {
        row = row.leftJustified(TextColumn) + lines[0];
        first = 1;
    }
    row += '\n';
    // Lines after the first, or all of them when the name took the whole row, start at the text
    // column.
    for (int i = first; i < lines.size(); ++i) row += indent + lines[i] + '\n';
    return row;
}

QString CommandRow(const TCliCommand &c) {
    // A command is listed with its arguments as written in the table, e.g. "export FILE.PLU
    // OUT.csv", with no brackets for optional ones.
    const QString name = *c.Args ? QString("%1 %2").arg(c.Name, c.Args) : QString(c.Name);
    return HelpRow(name, Wrap(c.Summary, HelpWidth - TextColumn));
}

QString OptionRow(const TCliOption &o) {
    // -h is shown only for --help, which matches AddCliOptions, where --help alone gets the short
    // name.
    QString name = o.Id == O::Help ? QString("-h, --help") : QString("--") + o.Name;
    if (o.ValueName) name += QString(" ") + o.ValueName;
    // Option help is split at its own line breaks rather than wrapped, so each line must already
    // fit beside the text column.
    return HelpRow(name, QString(o.Help).split('\n'));
}

QString OptionName(TCliOpt id) {
    return QString("--") + CliOption(id).Name;
}

// "a", "a and b", "a, b and c".
QString JoinedWithAnd(const QStringList &names) {
    // Fewer than two names: an empty list gives an empty text and one name is returned as it is.
    // Example: "export and import"; three names give "a, b and c", with no comma before "and".
    if (names.size() < 2) return names.join(QString());
    return names.mid(0, names.size() - 1).join(", ") + " and " + names.last();
}

// Printed between the usage lines and the command list; the raw string ends in a line break.
const char *HelpIntro =
    R"(Moves cash register data between an item file set and the register attached
to a serial port.
)";

// Follows the option list in the overall help only; a command's help carries its own exit statuses
// in its Help paragraphs.
const char *HelpEnd =
    R"(Status lines, the progress bar and messages go to stderr; stdout carries only
data (the report without --out, the model line of test).

Exit status: 0 on success; 1 when the session failed or its result could not
be saved (the reason is on stderr), or a program was not confirmed; 2 for
wrong usage, a file that cannot be read or written, a password or access code
that is not right, or rows that fail the checks made before a download
(nothing is sent then); 3 when the register refused some PLU or department
records in this run (they are listed); 4 when --verify found records that
still differ after a second sending; 5 when download --changed found that the
register does not hold what it is known to (nothing is sent then); 130 when
Ctrl+C cancelled the run (it says "Cancelled." and saves nothing).
)";

}  // namespace

// Indexing by the enum's value depends on the row order that RowsInOrder fixes at compile time.
const TCliOption &CliOption(TCliOpt id) {
    return Options[int(id)];
}

// The lambda runs in the worker. The TSessions is built there over the worker's state, link and
// operator, and the item transfers are registered on it before the work is called. InWorker is
// const, so the only member it changes is the mutable ModelSeen. A result with ModelNo below zero
// leaves the earlier value, so ModelSeen stays at the last session that reported a model.
TSessionResult TCliRun::InWorker(const TWork &work) const {
    const TSessionResult result = RunSessionInWorker(
        State, Link, Operator, [&](TProgramState &state, TLinkEngine &link, IOperator &op) {
            TSessions sessions(state, link, op);
            RegisterItemTransfers(sessions);
            return work(state, link, op, sessions);
        });
    if (result.ModelNo >= 0) ModelSeen = result.ModelNo;
    return result;
}

bool TCliRun::Has(TCliOpt option) const {
    // Looked up by the long name of the table's row. AddCliOptions registered every row under that
    // name, so any TCliOpt can be asked, whether the command takes it or not.
    return Parser.isSet(CliOption(option).Name);
}

// Gives the parser's value for the long name; CommandLineProblem has already refused empty values
// and values outside a Values list.
QString TCliRun::Value(TCliOpt option) const {
    return Parser.value(CliOption(option).Name);
}

int TCliCommand::ArgCount() const {
    // Counts the words of Args: "FILE.PLU OUT.csv" gives 2, "service|access" gives 1, and an empty
    // Args gives 0.
    return int(QString(Args).split(' ', Qt::SkipEmptyParts).size());
}

bool TCliCommand::Takes(TCliOpt option) const {
    // Example: report takes Out, the four of Everywhere and, being a register command, Port, Trace
    // and Register. Export does not talk to the register and does not list those, so it takes only
    // Table and the four of Everywhere.
    const TCliOpts taken = Options | Everywhere | (Register ? LinkOptions : 0);
    return (taken & Opts({option})) != 0;
}

// The span views the namespace-level array, so it stays valid for the whole run.
std::span<const TCliCommand> CliCommands() {
    return Commands;
}

const TCliCommand *FindCliCommand(const QString &name) {
    // An exact, case-sensitive comparison: "Test" finds no command.
    for (const TCliCommand &c : Commands)
        if (name == QLatin1String(c.Name)) return &c;
    return nullptr;
}

void AddCliOptions(QCommandLineParser &parser) {
    for (const TCliOption &o : Options) {
        // A value option gets an empty description, because the help texts are built from the
        // table and not by the parser.
        const QStringList names = o.Id == O::Help ? QStringList{"h", o.Name} : QStringList{o.Name};
        parser.addOption(o.ValueName ? QCommandLineOption(names, "", o.ValueName)
                                     : QCommandLineOption(names));
    }
}

QString OptionMisuse(TCliOpt option, const TCliCommand &command) {
    const TCliOption &o = CliOption(option);
    QStringList takers;
    // The commands named are those whose Takes accepts the option, in table order. For --verify
    // that is download and upload, giving "--verify is only for download and upload".
    for (const TCliCommand &c : Commands)
        if (c.Takes(option)) takers << c.Name;
    // QString::arg fills the lowest-numbered marker present, so for a text holding only %2, as
    // --port's does, arg would put the list of commands there. replace puts each value into its
    // own marker.
    const QString text = o.Misuse ? QString(o.Misuse) : OptionName(option) + " is only for %1";
    // Substituted one by one: a text may use either.
    return QString(text).replace("%1", JoinedWithAnd(takers)).replace("%2", QString(command.Name));
}

QString CommandLineProblem(const QCommandLineParser &p, const TCliCommand &command,
                           const QStringList &args) {
    // args starts with the command, so `given` counts only what follows it.
    const int given = int(args.size()) - 1;
    // Checks run in a fixed order, and only the first problem found is reported: too few arguments
    // first; then each option set, in table order (not taken, or a value outside its list); then
    // surplus arguments; then empty values; then --dir.
    if (given < command.Required) return command.Missing;
    for (const TCliOption &o : Options) {
        if (!p.isSet(o.Name)) continue;
        if (!command.Takes(o.Id)) return OptionMisuse(o.Id, command);
        // A value outside the list gets the same text as an option the command does not take. For
        // example, export --table item gives "--table is plu or department, for export and
        // import".
        if (o.Values && !QString(o.Values).split('|').contains(p.value(o.Name)))
            return OptionMisuse(o.Id, command);
    }
    // args[ArgCount() + 1] is the first surplus argument: export a b c gives 3 > 2 and names c.
    // Because options are checked earlier, a wrong option is reported ahead of a surplus argument.
    if (given > command.ArgCount()) return "unexpected argument " + args[command.ArgCount() + 1];
    // An empty value would quietly stand for a default (an empty --port for COM1).
    for (const TCliOption &o : Options)
        if (o.ValueName && !o.Values && p.isSet(o.Name) && p.value(o.Name).trimmed().isEmpty())
            return OptionName(o.Id) + " needs a value";
    // --dir must name an existing folder, and an empty value was already refused by the loop
    // above. That loop skips options with a Values list because an empty value is not in their
    // list and was refused with the Misuse text.
    if (p.isSet(CliOption(O::Dir).Name) && !QFileInfo(p.value(CliOption(O::Dir).Name)).isDir())
        return p.value(CliOption(O::Dir).Name) + ": no such folder";
    return QString();
}

// Usage lines, the intro, every command in table order, every option including --version, then the
// closing text with the exit statuses.
QString OverallHelp() {
    QString help =
        "Usage: veltrano-cli [options] COMMAND [FILE]\n"
        "       veltrano-cli COMMAND --help\n"
        "       veltrano-cli --help | --version\n\n";
    help += HelpIntro;
    help += "\nCommands:\n";
    for (const TCliCommand &c : Commands) help += CommandRow(c);
    help += "\nOptions:\n";
    for (const TCliOption &o : Options) help += OptionRow(o);
    help += '\n';
    help += HelpEnd;
    return help;
}

QString CommandHelp(const TCliCommand &c) {
    // Arguments past Required are shown in brackets: download gives "download [FILE.PLU]", while
    // export gives "export FILE.PLU OUT.csv".
    QString help = QString("Usage: veltrano-cli [options] %1").arg(c.Name);
    const QStringList args = QString(c.Args).split(' ', Qt::SkipEmptyParts);
    for (int i = 0; i < args.size(); ++i)
        help += i < c.Required ? " " + args[i] : " [" + args[i] + "]";
    // The command's row from the overall help is repeated under the usage line, summary wrapped as
    // there.
    help += "\n\n" + CommandRow(c) + '\n';
    // Unlike the summary, the Help paragraphs are wrapped to the full 79 columns, with a blank
    // line after each.
    for (const QString &paragraph : QString(c.Help).split("\n\n"))
        help += Wrap(paragraph, HelpWidth).join('\n') + "\n\n";
    // Three cases: a register command; a command that accepts the link options without talking to
    // the register (Takes(O::Port) without Register, as diff, backups, sdimport and passwd); and
    // one without them.
    if (c.Register)
        help += "It talks to the register on the port of --port.\n";
    else if (c.Takes(O::Port))
        help +=
            "It does not talk to the register; it takes --port and --trace so that a script\n"
            "may give them to every command.\n";
    else
        help += "It does not talk to the register.\n";
    help += "\nOptions:\n";
    for (const TCliOption &o : Options)
        if (o.Id != O::Version && c.Takes(o.Id)) help += OptionRow(o);
    return help;
}

int Usage(const QString &why) {
    // Status 2 is the one that the help's exit statuses give for wrong usage.
    std::fprintf(stderr, "veltrano-cli: %s\nTry 'veltrano-cli --help'.\n",
                 why.toLocal8Bit().constData());
    return 2;
}

int FileError(const QString &what, const QString &path, const QString &why, int status) {
    // Prints "veltrano-cli: WHAT PATH: WHY" on stderr; the caller picks the exit status, which is
    // returned unchanged.
    std::fprintf(stderr, "veltrano-cli: %s %s: %s\n", what.toLocal8Bit().constData(),
                 path.toLocal8Bit().constData(), why.toLocal8Bit().constData());
    return status;
}
