// Veltrano: prepares the programming data of a cash register and moves it
// over a serial line between the PC and the register.
#include <QApplication>

#include "mainform.h"
#include "session/programdir.h"
#include "session/programstate.h"

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    TProgramState state;
    // Beside the program, or in the user's data folder for an installed one.
    state.ProgramDir = WithTrailingSeparator(ProgramDirFor(QCoreApplication::applicationDirPath()));
    state.LoadStartSettings();
    TMainForm mainForm(state);
    mainForm.show();
    return app.exec();
}
