// veltrano-docgen: the manual pages of the three programs and the bash
// completion of veltrano-cli, written at build time from what the programs
// themselves say, so that a command or an option added to a program is in its
// page and its completion without another word written.
//
//   veltrano-docgen cli-man OUT.1
//       veltrano-cli's page: its --help and every command's COMMAND --help,
//       from the CLI's own tables
//   veltrano-docgen man PROGRAM OUT.1
//       the page of PROGRAM (veltrano, veltrano-ecr-sim): what PROGRAM --help
//       and PROGRAM --version print
//   veltrano-docgen completion TEMPLATE OUT
//       TEMPLATE with @VELTRANO_CLI_TABLES@ replaced by the commands, options,
//       their values and the item names of the CLI's tables
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>

#include "clicommand.h"
#include "clilogosd.h"
#include "model/transferitems.h"
#include "text/savefile.h"

namespace {

// ---- help text to roff -----------------------------------------------------

QString Escaped(QString text) {
    text.replace('\\', "\\e");
    text.replace('-', "\\-");
    if (text.startsWith('.') || text.startsWith('\'')) text.prepend("\\&");
    return text;
}

int Indent(const QString &line) {
    int n = 0;
    while (n < line.size() && line[n] == ' ') ++n;
    return n;
}

// A help text as roff: "Usage:" lines become the synopsis (when `synopsis`
// is given) or a bold paragraph, "Title:" lines headings (`heading` is .SH or
// a bold paragraph inside a command's part), rows of a list ("  NAME  text",
// further lines indented) tagged paragraphs, and the rest running text. A
// line indented deeper than its row's text starts a line of its own (the
// model list of the simulator, the items of the CLI).
QString Roff(const QString &help, bool topLevel, QString *synopsis = nullptr) {
    static const QRegularExpression rowStart(R"(^  (\S(?:.*?\S)?)(?: {2,}(\S.*))?$)");
    static const QRegularExpression title(R"(^([A-Z][A-Za-z ]*):$)");
    QString out;
    int textColumn = -1;   // the column of the current row's text; -1 outside a row
    bool inText = false;   // running text since the last paragraph mark
    bool inUsage = false;  // the lines of "Usage:"
    bool deeper = false;   // the last line was indented deeper than its row's text
    const QStringList lines = help.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line.trimmed().isEmpty()) {
            textColumn = -1;
            inText = false;
            inUsage = false;
            continue;
        }
        if (line.startsWith("Usage: ") || (inUsage && line.startsWith("       "))) {
            inUsage = true;
            const QString usage = line.mid(7).trimmed();
            if (synopsis) {
                *synopsis += ".br\n\\fB" + Escaped(usage) + "\\fR\n";
            } else {
                out += ".PP\n\\fB" + Escaped(usage) + "\\fR\n";
            }
            continue;
        }
        if (const auto m = title.match(line); m.hasMatch()) {
            out += topLevel ? ".SH " + Escaped(m.captured(1).toUpper()) + "\n"
                            : ".PP\n\\fB" + Escaped(m.captured(1)) + "\\fR\n";
            textColumn = -1;
            inText = false;
            continue;
        }
        // A name that fills its column leaves one blank before the text: the
        // next line's indent tells where the text starts.
        if (const int next = i + 1 < lines.size() ? Indent(lines[i + 1]) : 0;
            Indent(line) == 2 && next > 2 && next < lines[i + 1].size() && line.size() > next &&
            line[next - 1] == ' ' && line[next - 2] != ' ' &&
            line.left(next).indexOf("  ", 2) < 0) {
            out += ".TP\n\\fB" + Escaped(line.left(next).trimmed()) + "\\fR\n" +
                   Escaped(line.mid(next).trimmed()) + "\n";
            textColumn = next;
            inText = true;
            deeper = false;
            continue;
        }
        if (const auto m = rowStart.match(line); m.hasMatch() && Indent(line) == 2) {
            out += ".TP\n\\fB" + Escaped(m.captured(1)) + "\\fR\n";
            if (!m.captured(2).isEmpty()) {
                out += Escaped(m.captured(2)) + "\n";
                textColumn = int(m.capturedStart(2));
            } else {
                textColumn = 0;  // the text starts on the next line
            }
            inText = true;
            continue;
        }
        const int indent = Indent(line);
        if (textColumn == 0) {
            textColumn = indent;
        } else if (textColumn > 0 && (indent > textColumn || deeper)) {
            out += ".br\n";
        } else if (textColumn < 0 && !inText) {
            out += ".PP\n";
        }
        deeper = textColumn > 0 && indent > textColumn;
        inText = true;
        out += Escaped(line.trimmed()) + "\n";
    }
    return out;
}

// The first sentence of the first paragraph after the usage lines.
QString Summary(const QString &help) {
    QString paragraph;
    for (const QString &line : help.split('\n')) {
        if (line.startsWith("Usage:") || line.startsWith("       ")) continue;
        if (line.trimmed().isEmpty()) {
            if (!paragraph.isEmpty()) break;
            continue;
        }
        paragraph += (paragraph.isEmpty() ? "" : " ") + line.trimmed();
    }
    const qsizetype end = paragraph.indexOf(". ");
    QString s = end < 0 ? paragraph : paragraph.left(end);
    if (s.endsWith('.')) s.chop(1);
    if (!s.isEmpty()) s[0] = s[0].toLower();
    return s;
}

QString SeeAlso(const QString &self) {
    QStringList pages;
    for (const char *p : {"veltrano", "veltrano-cli", "veltrano-ecr-sim"})
        if (self != QLatin1String(p)) pages << QString("\\fB%1\\fR(1)").arg(Escaped(p));
    return ".SH SEE ALSO\n" + pages.join(",\n") +
           "\n.PP\nThe README and the user guide (guide.md) in the documentation folder "
           "share/doc/veltrano of the installation.\n";
}

QString Page(const QString &name, const QString &version, const QString &help,
             const QString &extra) {
    QString synopsis;
    const QString body = Roff(help, true, &synopsis);
    QString page = QString(
                       ".\\\" Written by veltrano-docgen from %1 --help; edit the help text, "
                       "not this file.\n")
                       .arg(name);
    page += QString(".TH %1 1 \"\" \"%2\" \"User Commands\"\n")
                .arg(Escaped(name.toUpper()), Escaped(version));
    page += ".SH NAME\n" + Escaped(name) + " \\- " + Escaped(Summary(help)) + "\n";
    page += ".SH SYNOPSIS\n" + synopsis.mid(QString(".br\n").size());
    page += ".SH DESCRIPTION\n" + body + extra + SeeAlso(name);
    return page;
}

int Write(const QString &path, const QString &text) {
    QString why;
    if (!SaveFileAtomically(path, text.toUtf8(), &why)) {
        std::fprintf(stderr, "veltrano-docgen: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(why));
        return 1;
    }
    return 0;
}

// What `program` prints on stdout with `argument`; empty when it failed.
QString Run(const QString &program, const QString &argument) {
    QProcess p;
    p.start(program, {argument});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    // The simulator's help names the program by the path it was started as.
    return QString::fromUtf8(p.readAllStandardOutput())
        .replace(program, QFileInfo(program).fileName());
}

int CliMan(const QString &out) {
    QString commands = ".SH COMMANDS IN DETAIL\n";
    for (const TCliCommand &c : CliCommands()) {
        commands += ".SS " + Escaped(c.Name) + "\n";
        commands += Roff(CommandHelp(c), false);
    }
    return Write(out, Page("veltrano-cli", QString("veltrano-cli %1").arg(VELTRANO_VERSION),
                           OverallHelp(), commands));
}

int ProgramMan(const QString &program, const QString &out) {
    const QString help = Run(program, "--help");
    const QString version = Run(program, "--version").trimmed();
    if (help.isEmpty() || version.isEmpty()) {
        std::fprintf(stderr, "veltrano-docgen: %s --help or --version failed\n",
                     qPrintable(program));
        return 1;
    }
    return Write(out, Page(QFileInfo(program).fileName(), version, help, QString()));
}

// ---- completion ------------------------------------------------------------

// What the completion offers for a value or an argument named so: one of the
// words of "a|b" ("words:a,b"), folders, item files, CSV files (and - for stdin or stdout),
// any file, ports, item names, the names of the register list (of the option
// `option`), or nothing.
QString Kind(const QString &name, const char *values = nullptr, const char *option = nullptr) {
    // The names of the register list: one register, or a comma list of
    // registers and groups.
    if (option && (QLatin1String(option) == "register" || QLatin1String(option) == "last"))
        return "register";
    if (option && QLatin1String(option) == "registers") return "registers";
    if (values) return QString("words:") + QString(values).replace('|', ',');
    if (name.contains('|')) return "words:" + QString(name).replace('|', ',');
    if (name == "DIR") return "dir";
    if (name == "PORT") return "port";
    if (name == "LIST") return "items";
    if (name.endsWith(".PLU")) return "plu";
    if (name.endsWith(".csv")) return "csv";
    if (name.contains("FILE")) return "file";
    return "none";
}

QString Quoted(const QString &text) {
    return "'" + QString(text).replace("'", "'\\''") + "'";
}

QString Options(const TCliCommand *c) {
    QStringList names;
    for (int i = 0; i < CliOptCount; ++i) {
        const TCliOpt id = TCliOpt(i);
        if (c && (id == TCliOpt::Version || !c->Takes(id))) continue;
        names << QString("--") + CliOption(id).Name;
        if (id == TCliOpt::Help) names << "-h";
    }
    return names.join(' ');
}

// The item names of --items for a command, as its parser takes them.
QStringList ItemNames(const QString &command) {
    QStringList names;
    if (command == "download") {
        for (const TDownloadItemInfo &i : DownloadItemTable)
            if (*i.CliName) names << i.CliName;
        names << LogoItemName(TLogoKind::Head) << LogoItemName(TLogoKind::Tail);
    } else if (command == "upload") {
        for (const TUploadItemInfo &i : UploadItemTable) names << i.CliName;
    }
    return names;
}

QString CompletionTables() {
    QString t;
    QStringList names;
    for (const TCliCommand &c : CliCommands()) names << c.Name;
    t += "_veltrano_cli_commands=" + Quoted(names.join(' ')) + "\n";
    // Before the command: every option ("_" is the name of no command).
    t += "declare -gA _veltrano_cli_options=([_]=" + Quoted(Options(nullptr)) + ")\n";
    t += "declare -gA _veltrano_cli_args=()\n";
    t += "declare -gA _veltrano_cli_items=()\n";
    for (const TCliCommand &c : CliCommands()) {
        t += QString("_veltrano_cli_options[%1]=%2\n").arg(c.Name, Quoted(Options(&c)));
        QStringList kinds;
        for (const QString &a : QString(c.Args).split(' ', Qt::SkipEmptyParts)) kinds << Kind(a);
        t += QString("_veltrano_cli_args[%1]=%2\n").arg(c.Name, Quoted(kinds.join(' ')));
        if (c.Takes(TCliOpt::Items))
            t += QString("_veltrano_cli_items[%1]=%2\n")
                     .arg(c.Name, Quoted(ItemNames(c.Name).join(' ')));
    }
    t += "declare -gA _veltrano_cli_values=(";
    for (int i = 0; i < CliOptCount; ++i) {
        const TCliOption &o = CliOption(TCliOpt(i));
        if (o.ValueName)
            t += QString("\n  [--%1]=%2").arg(o.Name, Quoted(Kind(o.ValueName, o.Values, o.Name)));
    }
    t += ")\n";
    return t;
}

int Completion(const QString &templatePath, const QString &out) {
    QFile f(templatePath);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "veltrano-docgen: %s: %s\n", qPrintable(templatePath),
                     qPrintable(f.errorString()));
        return 1;
    }
    QString text = QString::fromUtf8(f.readAll());
    if (!text.contains("@VELTRANO_CLI_TABLES@")) {
        std::fprintf(stderr, "veltrano-docgen: %s has no @VELTRANO_CLI_TABLES@\n",
                     qPrintable(templatePath));
        return 1;
    }
    return Write(out, text.replace("@VELTRANO_CLI_TABLES@", CompletionTables()));
}

}  // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 3 && a[1] == "cli-man") return CliMan(a[2]);
    if (a.size() == 4 && a[1] == "man") return ProgramMan(a[2], a[3]);
    if (a.size() == 4 && a[1] == "completion") return Completion(a[2], a[3]);
    std::fprintf(stderr,
                 "Usage: veltrano-docgen cli-man OUT.1\n"
                 "       veltrano-docgen man PROGRAM OUT.1\n"
                 "       veltrano-docgen completion TEMPLATE OUT\n");
    return 2;
}
