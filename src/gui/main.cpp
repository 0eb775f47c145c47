// Veltrano: prepares the programming data of a cash register and moves it
// over a serial line between the PC and the register.
//
// veltrano --language-template FILE writes every text a language file can
// replace, with its English text, into FILE (UTF-8): a translator's start.
//
// Built a second time with VELTRANO_TEST_HOOK as veltrano-testhook, a test
// program only (tests/support/testhook): the shipped program reads no test
// variables.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "about/aboutbox.h"
#include "mainform.h"
#include "session/programdir.h"
#include "session/programstate.h"
#include "text/savefile.h"
#ifdef VELTRANO_TEST_HOOK
#include "testhook.h"
#endif

namespace {

const char Usage[] =
    "Usage: veltrano [--language-template FILE] [Qt options such as -platform NAME]\n"
    "\n"
    "Prepares the programming data of a cash register (items, departments, VAT rates,\n"
    "header lines, parameters, fast sale buttons, logos) and moves it over a serial line\n"
    "or TCP between the PC and the register. Without options it opens the window; its\n"
    "settings are SYSTEM.CFG in the program folder.\n"
    "\n"
    "  --language-template FILE  write every text a language file can replace, with its\n"
    "                            English text, into FILE (UTF-8), and end\n"
    "  -h, --help                print this help and end\n"
    "  -v, --version             print the version and end\n"
    "\n"
    "The command line program is veltrano-cli (veltrano-cli --help); a simulated\n"
    "register is veltrano-ecr-sim.\n";

}  // namespace

int main(int argc, char *argv[]) {
    // Help and version are answered before the window system is asked for:
    // they work without a display.
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (arg == "--version" || arg == "-v") {
            std::printf("veltrano %s\n", qPrintable(TAboutBox::ProgramVersion()));
            return 0;
        }
    }
    QApplication app(argc, argv);
    TProgramState state;
    // Beside the program, or in the user's data folder for an installed one.
    state.ProgramDir = WithTrailingSeparator(ProgramDirFor(QCoreApplication::applicationDirPath()));
    state.LoadStartSettings();
    // A settings file far larger than any is neither read nor written: the
    // window starts with the defaults, and says why.
    const QString settingsProblem = state.SettingsFileProblem();
    TMainForm mainForm(state);
    const QStringList args = QCoreApplication::arguments();
    if (const qsizetype at = args.indexOf("--language-template"); at > 0) {
        if (at + 1 >= args.size()) {
            std::fprintf(stderr, "veltrano --language-template FILE\n");
            return 2;
        }
        const QByteArray bytes =
            "\xEF\xBB\xBF" + mainForm.LanguageTemplate().join("\r\n").toUtf8() + "\r\n";
        QString error;
        if (!SaveFileAtomically(args[at + 1], bytes, &error)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(args[at + 1]), qPrintable(error));
            return 1;
        }
        return 0;
    }
    mainForm.show();
    if (!settingsProblem.isEmpty())
        QMessageBox::warning(&mainForm, QCoreApplication::applicationName(), settingsProblem);
#ifdef VELTRANO_TEST_HOOK
    StartTestHook(mainForm);
#endif
    return app.exec();
}
