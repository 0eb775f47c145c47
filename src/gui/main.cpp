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

#include "mainform.h"
#include "session/programdir.h"
#include "session/programstate.h"
#include "text/savefile.h"
#ifdef VELTRANO_TEST_HOOK
#include "testhook.h"
#endif

int main(int argc, char *argv[]) {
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
