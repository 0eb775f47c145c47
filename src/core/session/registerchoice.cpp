/*
 * Points a program state's sessions at one register: a named entry of the list, or the [Comm]
 * port. It also derives per-register file names for commands that serve several registers.
 */
#include "registerchoice.h"

#include "link/portopener.h"
#include "session/knownimage.h"
#include "session/programstate.h"
#include "settings/appsettings.h"
#include "settings/inifile.h"
#include "settings/registerlist.h"

void UseRegister(TProgramState &state, const TRegisterEntry &entry) {
    const TPortArgument port = ParsePortArgument(entry.Address);
    // Port number and device both come from the parsed address; BaudIndex is left as it was.
    state.PortNo = port.PortNo;
    state.PortDevice = port.Device;
    state.SessionSpeed = entry.SessionSpeed;
    state.RegisterName = entry.Name;
    TakeOverPortImage(state);
}

void UseCommPort(TProgramState &state, const QString &device) {
    const TIniFile ini(state.SettingsPath());
    // Re-read from SYSTEM.CFG, so values changed since start take effect.
    state.PortNo = ini.ReadInteger(appkeys::Comm, appkeys::Port, 1);
    state.SessionSpeed = ReadCommSessionSpeed(ini);
    state.PortDevice = device;
    state.RegisterName.clear();
}

QString WithRegisterName(const QString &path, const QString &name) {
    const qsizetype slash = path.lastIndexOf('/');
    const QString file = path.mid(slash + 1);
    const qsizetype dot = file.lastIndexOf('.');
    // No dot, or only a leading one, appends the name: "dir/.cfg" becomes "dir/.cfg-NAME"; a path
    // with no slash keeps no folder part.
    const QString named =
        dot <= 0 ? file + '-' + name : file.left(dot) + '-' + name + file.mid(dot);
    return path.left(slash + 1) + named;
}
