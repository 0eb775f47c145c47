/*
 * Passes every port call to one of two owned ports, the serial one or the TCP one, chosen on each
 * Open by the device name. Both ports' signals are forwarded unchanged, so listeners only ever
 * connect to this object. The speed is kept here and handed to whichever port opens next.
 */
#include "devicecomm.h"

#include "link/serialcomm.h"
#include "link/tcpcomm.h"

TDeviceComm::TDeviceComm(QObject *parent)
    : TComm(parent),
      SerialPort(new TSerialComm(this)),
      TcpPort(new TTcpComm(this)),
      Current(SerialPort) {
    // Both ports are wired once at construction, so switching ports on Open needs no reconnecting.
    for (TComm *port : {static_cast<TComm *>(SerialPort), static_cast<TComm *>(TcpPort)}) {
        connect(port, &TComm::OnReceiveData, this, &TComm::OnReceiveData);
        connect(port, &TComm::OnSendDataEmpty, this, &TComm::OnSendDataEmpty);
    }
}

bool TDeviceComm::Open(const QString &device) {
    // The previous port is closed before the choice changes, so the old port never stays open
    // beside the new one.
    Close();
    Current = IsTcpAddress(device) ? static_cast<TComm *>(TcpPort) : SerialPort;
    Current->SetBaudRate(Baud);
    Current->SetTexts(&MessageTexts());
    const bool ok = Current->Open(device);
    // The texts are lent only for the open. The failure is then copied so that LastOpenFailure and
    // ErrorText here describe the port that tried.
    Current->SetTexts(nullptr);
    SetFailure(Current->LastOpenFailure(), Current->ErrorText());
    return ok;
}

void TDeviceComm::Close() {
    Current->Close();
}

bool TDeviceComm::IsOpen() const {
    return Current->IsOpen();
}

bool TDeviceComm::Write(const uint8_t *bytes, int n) {
    return Current->Write(bytes, n);
}

void TDeviceComm::SetBaudRate(int baud) {
    // Stored here so that a later Open hands the speed to whichever port it picks.
    Baud = baud;
    Current->SetBaudRate(baud);
}

void TDeviceComm::Poll() {
    Current->Poll();
}

QByteArray TDeviceComm::Purge() {
    return Current->Purge();
}
