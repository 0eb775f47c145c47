#pragma once
// The COM numbers that exist on this PC: "COM1", "COM3", ... in ascending
// order, found once when the object is made. COM n exists when the device it
// maps to (portmap.h) is a serial port the system lists, or when [Comm] COMn
// names a device that is there (a pseudo-terminal, a symbolic link) or a
// network port tcp://HOST:PORT.

#include <QString>
#include <QStringList>

class TSerialPostInfo {
  public:
    // Enumerates with the system's serial devices (QSerialPortInfo).
    explicit TSerialPostInfo(const QString &settingsPath);
    // Enumerates with the given device paths as the system's serial devices.
    TSerialPostInfo(const QString &settingsPath, const QStringList &systemDevices);

    int Count() const { return int(Ports.size()); }
    QString operator[](int i) const { return Ports.value(i); }
    const QStringList &Names() const { return Ports; }

    // The serial devices the system lists, as device paths.
    static QStringList SystemDevices();

    // Highest COM number probed.
    static constexpr int MaxPort = 256;

  private:
    void Enumerate(const QString &settingsPath, const QStringList &systemDevices);
    QStringList Ports;
};
