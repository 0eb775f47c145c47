#pragma once
// A program and a simulated register for session tests.
//
// TProgramRig is one program: its own folder and state, an operator that
// records what it was shown, and the sessions with every item's transfer.
// Several of them may share one simulator's line, one after the other.
//
// SessionTest is a GoogleTest fixture with one program and its own register:
// model 0 on both sides (type code 10), the simulator started, the port set to
// its device and the sessions made. A fixture that needs another start
// overrides SetUp and picks from SetUpModel, Start and MakeSessions.

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "framelog.h"
#include "recordingoperator.h"
#include "session/registry.h"
#include "session/sessionresult.h"
#include "session/sessions.h"
#include "sim/simfixture.h"
#include "tempprogramdir.h"

template <class Operator = TRecordingOperator>
struct TProgramRigOf {
    TTempProgramDir dir;
    TProgramState &state = dir.State;
    Operator op;
    std::unique_ptr<TSessions> sessions;

    // Model `model` on the PC side.
    void SelectModel(int model) {
        state.Model.SelectModel(model);
        state.ApplyModel();
    }

    // The sessions over the simulator's line (made anew on every call).
    void MakeSessions(TSimFixture &sim) {
        state.PortDevice = sim.Device();
        sessions = std::make_unique<TSessions>(state, sim.Link, op);
        RegisterItemTransfers(*sessions);
    }
};
using TProgramRig = TProgramRigOf<>;

// The simulator comes first so that it outlives the sessions that talk to it.
struct TSimHolder {
    TSimFixture sim;
};

template <class Operator = TRecordingOperator>
struct SessionTestOf : ::testing::Test, TSimHolder, TProgramRigOf<Operator> {
    using TProgramRigOf<Operator>::state;
    using TProgramRigOf<Operator>::sessions;

    void SetUp() override {
        SetUpModel(0, 10);
        Start();
        if (!HasFatalFailure()) this->MakeSessions(sim);
    }

    // Model `model` on the PC and a register that reports `typeCode`.
    void SetUpModel(int model, int typeCode) {
        this->SelectModel(model);
        sim.Register().SetTypeCode(typeCode);
    }

    // Starts the simulated register and points the program's port at it.
    void Start() {
        ASSERT_TRUE(sim.Start()) << sim.Error.toStdString();
        state.PortDevice = sim.Device();
    }

    // A session over PLUs first..last. Whatever the register still had to read
    // belongs to this session, so the test waits until it has heard it all.
    TSessionResult Download(TDownloadItems items, int first = 1, int last = 10) {
        const TSessionResult result = sessions->Download({items, {first, last}, {}});
        EXPECT_TRUE(sim.WaitUntilHeard());
        return result;
    }
    TSessionResult Upload(TUploadItems items, int first = 1, int last = 10) {
        const TSessionResult result = sessions->Upload({items, {first, last}});
        EXPECT_TRUE(sim.WaitUntilHeard());
        return result;
    }

    // What the register understood, each frame once (see WithoutRepeats).
    // What the register understood, once it has read every frame sent.
    QStringList Frames() {
        EXPECT_TRUE(sim.WaitUntilHeard());
        return WithoutRepeats(::Frames(sim.Register(), false));
    }
};
using SessionTest = SessionTestOf<>;
