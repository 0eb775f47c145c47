// veltrano-cli's commands and the options each of them takes: the help of
// every command, and every option refused by the commands that do not take it.
// No register is called: the port named is a device that does not exist.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include "clicommand.h"
#include "tempprogramdir.h"

namespace {

// The options every command takes.
const QStringList Everywhere{"--dir", "--quiet", "--help"};

const struct CommandCase {
    QStringList args;     // the command with arguments it accepts
    QStringList options;  // the options it takes besides those of every command
} Commands[] = {
    {{"test"}, {"--port", "--trace", "--register", "--registers", "--jobs", "--retry-failed"}},
    // With headlogo, --logo is one of its options rather than a mistake.
    {{"download", "--items", "headlogo"},
     {"--port", "--trace", "--register", "--items", "--range", "--backup", "--backup-dir",
      "--verify", "--logo", "--password-file", "--changed", "--registers", "--jobs",
      "--retry-failed"}},
    {{"diff", "shop.PLU"},
     {"--port", "--trace", "--register", "--items", "--range", "--registers", "--jobs",
      "--retry-failed"}},
    {{"upload", "back.PLU"},
     {"--port", "--trace", "--register", "--items", "--range", "--verify", "--registers", "--jobs",
      "--retry-failed"}},
    {{"report"}, {"--port", "--trace", "--register", "--out"}},
    {{"restore", "nobackup"},
     {"--port", "--trace", "--register", "--password-file", "--last", "--backup-dir", "--registers",
      "--jobs", "--retry-failed"}},
    {{"backups"},
     {"--port", "--trace", "--register", "--backup-dir", "--registers", "--jobs",
      "--retry-failed"}},
    {{"export", "shop.PLU", "out.csv"}, {"--table"}},
    {{"import", "in.csv", "shop.PLU"},
     {"--table", "--update", "--key", "--add", "--dry-run", "--map"}},
    {{"sdimport", "card", "sd.PLU"}, {"--port", "--trace", "--register"}},
    {{"dump"}, {"--port", "--trace", "--register", "--out", "--base", "--count", "--area"}},
    {{"program", "fw.bin"}, {"--port", "--trace", "--register", "--access-code-file", "--yes"}},
    {{"passwd", "service"},
     {"--port", "--trace", "--register", "--access-code-file", "--password-file", "--new-file"}},
    {{"log"}, {"--register", "--since"}},
    {{"registers"}, {"--names"}},
};

// The options that some commands do not take: a value they would take, and
// the usage error of a command that does not take them (%1: the command).
const struct OptionCase {
    const char *option;
    const char *value;  // nullptr for a switch
    bool file;          // the value names a file of the program folder
    const char *misuse;
} Options[] = {
    {"--port", "no-such-device", true, "%1 does not talk to the register"},
    {"--trace", "link.trace", true, "%1 does not talk to the register"},
    {"--items", "plu", false, "--items and --range are only for download, diff and upload"},
    {"--range", "1-2", false, "--items and --range are only for download, diff and upload"},
    {"--backup", nullptr, false, "--backup is only for download"},
    {"--backup-dir", "backups", true, "--backup-dir is only for download, restore and backups"},
    {"--verify", nullptr, false, "--verify is only for download and upload"},
    {"--changed", nullptr, false, "--changed is only for download"},
    {"--logo", "logo.png", true, "--logo is only for a download of headlogo or taillogo"},
    {"--out", "out.txt", true, "--out is only for report and dump"},
    {"--base", "0", false, "--base is only for dump"},
    {"--count", "1", false, "--count is only for dump"},
    {"--area", "rom", false, "--area is only for dump"},
    {"--access-code-file", "code", true, "--access-code-file is only for program and passwd"},
    {"--password-file", "password", true,
     "--password-file is only for download, restore and passwd"},
    {"--new-file", "new", true, "--new-file is only for passwd"},
    {"--yes", nullptr, false, "--yes is only for program"},
    {"--table", "plu", false, "--table is plu or department, for export and import"},
    {"--update", nullptr, false, "--update is only for import"},
    {"--key", "barcode", false, "--key is barcode, no or name, for import --update"},
    {"--add", nullptr, false, "--add is only for import"},
    {"--dry-run", nullptr, false, "--dry-run is only for import"},
    {"--map", "Cena=price", false, "--map is only for import"},
    {"--register", "Till1", false, "%1 does not talk to the register"},
    {"--last", "Till1", false, "--last is only for restore"},
    {"--since", "2026-01-01", false, "--since is only for log"},
    {"--registers", "all", false,
     "--registers is only for test, download, diff, upload, restore and backups"},
    {"--jobs", "2", false, "--jobs is only for test, download, diff, upload, restore and backups"},
    {"--retry-failed", nullptr, false,
     "--retry-failed is only for test, download, diff, upload, restore and backups"},
    {"--names", nullptr, false, "--names is only for registers"},
};

struct CliCommands : ::testing::Test {
    TTempProgramDir dir;
    QString out, err;

    // Runs the CLI; its exit code (-1 when it did not end), what it printed
    // in `out` and `err`.
    int Run(const QStringList &args) {
        QProcess p;
        p.setProgram(QCoreApplication::applicationDirPath() + "/veltrano-cli");
        p.setArguments(args);
        p.start();
        const bool done = p.waitForFinished(30000);
        out = QString::fromLocal8Bit(p.readAllStandardOutput());
        err = QString::fromLocal8Bit(p.readAllStandardError());
        return done && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // Runs command `c` with `option` in `dir`; a command that takes --port
    // gets a device that does not exist, so that no run waits for a register.
    int Run(const CommandCase &c, const OptionCase &o) {
        QStringList args{"--dir", dir.State.ProgramDir, "--quiet"};
        if (c.options.contains("--port")) args << "--port" << dir.Path("no-such-device");
        args << c.args << o.option;
        if (o.value) args << (o.file ? dir.Path(o.value) : QString(o.value));
        return Run(args);
    }
};

// The long option names listed under "Options:" of a help text.
QSet<QString> ListedOptions(const QString &help) {
    QSet<QString> names;
    const QString options = help.section("\nOptions:\n", 1);
    static const QRegularExpression row(R"(^  (?:-h, )?(--[a-z-]+))",
                                        QRegularExpression::MultilineOption);
    for (auto m = row.globalMatch(options); m.hasNext();) names << m.next().captured(1);
    return names;
}

}  // namespace

TEST_F(CliCommands, EveryCommandHasItsHelpWithItsOptions) {
    for (const CommandCase &c : Commands) {
        const QString name = c.args[0];
        SCOPED_TRACE(name.toStdString());
        for (const QStringList &asked : {QStringList{name, "--help"}, QStringList{"-h", name}}) {
            EXPECT_EQ(Run(asked), 0) << err.toStdString();
            const QString help = out;
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
            EXPECT_TRUE(help.startsWith("Usage: veltrano-cli [options] " + name))
                << help.toStdString();
            // Its own row of the command list, and none of another command's.
            EXPECT_TRUE(help.contains("\n  " + name)) << help.toStdString();
            for (const CommandCase &other : Commands) {
                if (other.args[0] == name) continue;
                EXPECT_FALSE(help.contains("\n  " + other.args[0] + ' '))
                    << other.args[0].toStdString();
            }
            const QStringList expected = Everywhere + c.options;
            EXPECT_EQ(ListedOptions(help), QSet<QString>(expected.begin(), expected.end()))
                << help.toStdString();
        }
    }

    // The whole help still lists every command and every option.
    ASSERT_EQ(Run({"--help"}), 0);
    EXPECT_TRUE(out.contains("veltrano-cli COMMAND --help")) << out.toStdString();
    for (const CommandCase &c : Commands)
        EXPECT_TRUE(out.contains("\n  " + c.args[0])) << c.args[0].toStdString();
    QSet<QString> all(Everywhere.begin(), Everywhere.end());
    for (const OptionCase &o : Options) all << o.option;
    all << "--version";
    EXPECT_EQ(ListedOptions(out), all);
}

// Each command refuses, before anything else, every option it does not take,
// with the option's usage error; an option it takes is never refused so.
TEST_F(CliCommands, AnOptionACommandDoesNotTakeIsAUsageError) {
    for (const CommandCase &c : Commands) {
        for (const OptionCase &o : Options) {
            const QString misuse = QString(o.misuse).replace("%1", c.args[0]);
            SCOPED_TRACE((c.args.join(' ') + ' ' + o.option).toStdString());
            const int status = Run(c, o);
            if (c.options.contains(o.option)) {
                EXPECT_FALSE(err.contains(misuse)) << err.toStdString();
                continue;
            }
            EXPECT_EQ(status, 2);
            EXPECT_EQ(err, "veltrano-cli: " + misuse + "\nTry 'veltrano-cli --help'.\n");
            EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        }
    }
}

// Every command of the CLI's table, also one added after this test was
// written, answers COMMAND --help with its own help and the options it takes,
// whatever else the line holds (arguments it lacks or does not take, an option
// it refuses): the help comes first.
TEST_F(CliCommands, EveryCommandOfTheTableAnswersItsHelp) {
    ASSERT_FALSE(::CliCommands().empty());
    for (const TCliCommand &c : ::CliCommands()) {
        SCOPED_TRACE(c.Name);
        QSet<QString> taken;
        QString refused;  // a switch it does not take
        for (int i = 0; i < CliOptCount; ++i) {
            const TCliOption &o = CliOption(TCliOpt(i));
            if (o.Id != TCliOpt::Version && c.Takes(o.Id)) taken << QString("--") + o.Name;
            if (!c.Takes(o.Id) && !o.ValueName) refused = QString("--") + o.Name;
        }
        ASSERT_FALSE(refused.isEmpty());
        for (const QStringList &asked :
             {QStringList{c.Name, "--help"}, QStringList{"--help", c.Name, "a", "b", "c"},
              QStringList{c.Name, refused, "--help"}}) {
            SCOPED_TRACE(asked.join(' ').toStdString());
            EXPECT_EQ(Run(asked), 0);
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
            EXPECT_TRUE(out.startsWith(QString("Usage: veltrano-cli [options] ") + c.Name))
                << out.toStdString();
            // The summary, as wrapped in the command's row.
            const QString summary = QString(c.Summary).section(' ', 0, 2);
            EXPECT_TRUE(out.simplified().contains(summary)) << out.toStdString();
            EXPECT_EQ(ListedOptions(out), taken) << out.toStdString();
        }
    }
}
