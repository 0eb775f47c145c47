#pragma once
// The serial port as the link engine sees it: open a device, close it, write
// bytes, set the speed, drop stale input, and two events through the event
// loop: a chunk of received bytes, and "the send is finished". The line is
// always 8 data bits, no parity, one stop bit, no flow control.
//
// The real port is TDeviceComm (devicecomm.h): a serial device (TSerialComm)
// or a network connection to a serial device server (TTcpComm), both over
// one stream port (TStreamComm, streamcomm.h). Tests plug in a scripted port
// or the simulator's pseudo-terminal here.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>

#include "text/sharedtexts.h"

enum class TOpenFailure {
    None,
    NotFound,          // no such device
    PermissionDenied,  // the user may not open it
    Busy,              // another program holds it
    Other,
    // A network port (tcp://HOST:PORT):
    BadAddress,   // the name is not of that form
    UnknownHost,  // the host name is not known
    Refused,      // nothing accepts connections there
    NoReply,      // no connection within the time (host down, network)
};

class TComm : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // Opens the device; false with LastOpenFailure() / ErrorText() on failure.
    virtual bool Open(const QString &device) = 0;
    // Harmless when closed. A send in progress counts as finished.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Hands the bytes to the line; false when the port is not open (then no
    // OnSendDataEmpty follows).
    virtual bool Write(const uint8_t *bytes, int n) = 0;
    // Bits per second; takes effect at once when open, else at the next open.
    virtual void SetBaudRate(int baud) = 0;
    virtual int BaudRate() const = 0;
    // Delivers received bytes the port holds but has not announced yet.
    virtual void Poll() {}
    // Drops what was received and not delivered yet, what the system still
    // holds for the port included, so that what comes next answers what is
    // sent next. Returns the dropped bytes the port saw (for the trace).
    virtual QByteArray Purge() { return {}; }

    TOpenFailure LastOpenFailure() const { return Failure; }
    // The system's reason for the last failure, in its own words.
    QString ErrorText() const { return Reason; }

    // The texts in which the port words the reasons it gives itself (the
    // English ones while none are set). The opener sets them for an open and
    // takes them away after it.
    void SetTexts(const TMessageTexts *texts) { Texts = texts; }
    const TMessageTexts &MessageTexts() const { return Texts ? *Texts : EnglishMessageTexts(); }

  signals:
    void OnReceiveData(const QByteArray &chunk);
    // Everything written is out: on a serial line its bytes have left the
    // wire; over TCP the system has taken them (the device server's line is
    // its own business). Comes once after writes that returned true, also
    // when the port closes first.
    void OnSendDataEmpty();

  protected:
    void SetFailure(TOpenFailure failure, const QString &reason) {
        Failure = failure;
        Reason = reason;
    }

  private:
    TOpenFailure Failure = TOpenFailure::None;
    QString Reason;
    const TMessageTexts *Texts = nullptr;
};
