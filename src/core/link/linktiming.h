#pragma once
// Every reply window and pause of the conversation with the register, in one
// place. The defaults are the register's; tests scale them down (a register
// simulator answers at once), and so may the command-line front end through
// the environment variable VELTRANO_TIME_SCALE (a factor such as 0.05), which
// exists for its tests.

struct TLinkTiming {
    int BlockReply = 800;           // ms, reply window of block writes and reads
    int DownloadBlockReply = 1600;  // ms, the same from a download session on
    int TableBlockReply = 3000;     // ms, while PLU and department records are sent
    int HandshakeReply = 800;       // ms, per send of the speed search
    int DisconnectReply = 100;      // ms, per send of a disconnect
    int Second = 1000;              // ms, the unit of the program's waits in seconds
    int FailurePause = 100;         // ms, after a failed department download
    // ms, the longest the register takes from the end of a frame to its
    // answer. After a repeated write, an answer still on its way comes
    // within this (plus its own wire time) of the event before it.
    int AnswerTurnaround = 100;

    // Every value multiplied by `factor` (at least 1 ms each).
    TLinkTiming Scaled(double factor) const;
    // The defaults, scaled by VELTRANO_TIME_SCALE when it holds a factor in
    // (0, 1]; anything else leaves them as they are.
    static TLinkTiming FromEnvironment();
};
