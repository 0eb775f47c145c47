#include "simfixture.h"

#include <QElapsedTimer>
#include <chrono>
#include <thread>

#include "link/comm.h"
#include "link/portmap.h"
#include "session/transfercontext.h"
#include "settings/appsettings.h"
#include "settings/inifile.h"

TSimFixture::TSimFixture() {
    // The first attempt of the speed search finds it.
    Register().SetBaseBaud(9600);
    Link.SetTiming(ShortTiming());
}

TLinkTiming TSimFixture::ShortTiming() {
    TLinkTiming t;
    t.BlockReply = 100;
    t.DownloadBlockReply = 110;  // distinct, so a test sees which window is set
    t.TableBlockReply = 120;
    t.HandshakeReply = 100;
    // A failed session's abandoning disconnects after the first, and every
    // disconnect to a silent register, go unheard and wait their window out,
    // three sends each; an answer that misses it only costs a resend.
    t.DisconnectReply = 5;
    t.Second = 20;  // the unit of pauses (the wake-up pause of a program download)
    t.FailurePause = 20;
    return t;
}

TSimFixture::~TSimFixture() {
    Link.ClosePort();
    Sim.Close();
}

bool TSimFixture::Start() {
    if (!Sim.DevicePath().isEmpty()) return true;
    if (!Sim.Start(&Error)) return false;
    return true;
}

bool TSimFixture::Open() {
    if (!Start()) return false;
    Link.SetBaudIndex(Baud115200);
    if (!Link.OpenDevice(Sim.DevicePath())) {
        Error = Sim.DevicePath() + ": " + Link.Comm()->ErrorText();
        return false;
    }
    return true;
}

bool TSimFixture::Connect() {
    if (!Open()) return false;
    if (Link.Connect(TerminalId, false) != TLinkResult::Ok) {
        Error = "no connection to the simulated register";
        return false;
    }
    return true;
}

bool TSimFixture::WaitUntilHeard(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (Register().FramesHeard() < Link.FramesSent()) {
        if (clock.elapsed() > ms) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool TSimFixture::MapAsCom(const QString &settingsPath, int n) {
    if (!Start()) return false;
    TIniFile ini(settingsPath);
    return ini.WriteString(appkeys::Comm, linkkeys::ComKey(n), Sim.DevicePath());
}
