#pragma once
// A simulated register on a pseudo-terminal and the program's link component
// opened on it, for tests of commands and sessions:
//
//     TSimFixture sim;                       // register answers at 115200
//     sim.Register().SetTypeCode(12);
//     ASSERT_TRUE(sim.Start()) << sim.Error;
//     ASSERT_TRUE(sim.Connect());            // open the port, handshake, identity
//     sim.Link.ReadBlock(0, 0);
//
// The register starts empty (0xFF in its tables) with a fresh parameter
// image; a test gives it other bytes, and reads what it holds, with
// SetSimTable and SimTable (simtables.h) after choosing its model.
//
// The register listens at 9600 outside a session, so the first attempt of the
// speed search finds it (set another base speed to test the search).
// The simulator runs on its own thread, the link on the calling (main) thread
// with its nested event loops. Reply windows and pauses are short (a test that
// measures the protocol's own timing sets them back). The link opens the
// pseudo-terminal's path; MapAsCom(dir, n) instead puts it behind COMn in a
// settings file.

#include <QString>
#include <memory>

#include "link/linkengine.h"
#include "sim/ecrsim.h"

class TSimFixture {
  public:
    TSimFixture();
    ~TSimFixture();

    TEcrSimulator Sim;
    TLinkEngine Link;
    QString Error;

    TSimRegister &Register() { return Sim.Register(); }
    QString Device() const { return Sim.DevicePath(); }

    // Starts the simulator (set its line options and register first).
    bool Start();
    // Start when needed, then open the link on the simulator's device.
    bool Open();
    // Open, then Connect(TerminalId, ordinary).
    bool Connect();

    // Waits until the register has taken in every frame the link sent: the
    // simulator reads on its own thread, and on a loaded machine it may still
    // be behind when a session that ended on unanswered frames returns. True
    // when it caught up within `ms`. (Only for a clean line: a frame damaged
    // on the way is never taken in.)
    bool WaitUntilHeard(int ms = 10000);

    // Writes [Comm] COMn=<device> into the settings file at `settingsPath`.
    bool MapAsCom(const QString &settingsPath, int n);

    // The short reply windows and pauses the fixture sets: a simulator on a
    // pseudo-terminal answers within milliseconds.
    static TLinkTiming ShortTiming();

    // The reply window for a register that a test keeps silent on purpose:
    // the link waits it out in full on every attempt (21 of them in a speed
    // search), so it is as short as a timer goes. Only for sends that no
    // answer can meet; an answered send keeps its ShortTiming window.
    static constexpr int SilentReply = 5;
};
