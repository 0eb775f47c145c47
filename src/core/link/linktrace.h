#pragma once
// The protocol trace: one line per frame or answer sent and per chunk
// received, with time, direction, line speed, command and block number, and
// the bytes in hex. What support asks for first when a transfer fails in a
// shop. Off unless a file is named; lines are appended and flushed at once.

#include <QFile>
#include <QString>
#include <cstdint>

class TLinkTrace {
  public:
    // Starts appending to `path`; an empty path stops tracing. False when the
    // file cannot be opened (tracing is then off).
    bool Open(const QString &path);
    void Close();
    bool IsOn() const { return File.isOpen(); }
    // Why the last Open failed, in the system's words.
    QString ErrorText() const { return File.errorString(); }
    // Why tracing stopped in the middle (a write failed); empty while it runs.
    QString WriteFailureText() const { return WriteFailure; }
    QString Path() const { return File.fileName(); }

    // dir: "TX" or "RX". `what` describes the bytes ("frame", "ack" ...).
    void Bytes(const char *dir, int baud, int command, int blockNo, const char *what,
               const uint8_t *bytes, int n);
    // A line of its own (an outcome, a speed change).
    void Note(int baud, int command, int blockNo, const QString &text);

  private:
    void Write(const QByteArray &line);
    QFile File;
    QString WriteFailure;
};
