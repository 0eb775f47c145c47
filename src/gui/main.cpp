// Veltrano: prepares the programming data of a cash register and moves it
// over a serial line between the PC and the register.
#include <QApplication>

#include "mainform.h"
#include "session/programstate.h"
#include "testhook.h"

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    TProgramState state;
    state.ProgramDir = WithTrailingSeparator(QCoreApplication::applicationDirPath());
    state.LoadStartSettings();
    TMainForm mainForm(state);
    mainForm.show();
    StartTestHook(mainForm);
    return app.exec();
}
