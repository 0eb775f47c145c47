#include "simfixture.h"

#include "link/portmap.h"
#include "session/transfercontext.h"
#include "settings/appsettings.h"
#include "settings/inifile.h"

TSimFixture::TSimFixture() {
    // The first attempt of the speed search finds it.
    Register().SetBaseBaud(9600);
    Link.RetryInterval = ShortRetryInterval;
    Link.HandshakeInterval = ShortHandshakeInterval;
    Link.DisconnectInterval = ShortDisconnectInterval;
}

TSimFixture::~TSimFixture() {
    Link.ClosePort();
    Sim.Close();
}

bool TSimFixture::Start() {
    if (!Sim.DevicePath().isEmpty()) return true;
    if (!Sim.Start(&Error)) return false;
    Link.CommName = Sim.DevicePath();
    return true;
}

bool TSimFixture::Open() {
    if (!Start()) return false;
    Link.SetBaudIndex(tbr115200);
    if (!Link.OpenPort()) {
        Error = Link.OpenErrorText();
        return false;
    }
    return true;
}

bool TSimFixture::Connect() {
    if (!Open()) return false;
    if (!Link.Connect(TerminalId, false)) {
        Error = "no connection to the simulated register";
        return false;
    }
    return true;
}

bool TSimFixture::MapAsCom(const QString &settingsPath, int n) {
    if (!Start()) return false;
    TIniFile ini(settingsPath);
    return ini.WriteString(appkeys::Comm, linkkeys::ComKey(n), Sim.DevicePath());
}
