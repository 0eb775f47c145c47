#pragma once
// The serial devices of this computer as the operator knows them. A USB
// adapter is best named by its link in /dev/serial/by-id: the name stays the
// same whichever socket it is plugged into and whatever ttyUSB number it gets
// today, and it carries the adapter's make and serial number. After those come
// the plain /dev/ttyUSB*, /dev/ttyACM* that no by-id link points to, then the
// /dev/ttyS* the system reports as real ports (every PC has ttyS0 … ttyS31 as
// device files, most of them without a UART behind them), then anything else
// the system lists (ttyAMA0, rfcomm0 …).

#include <QList>
#include <QString>

// A serial port as the system describes it (QSerialPortInfo).
struct TSystemPort {
    QString Location;  // device path, e.g. /dev/ttyUSB0
    QString Description;
    QString Manufacturer;
    QString SerialNumber;
};

struct TSerialDevice {
    // What the operator chooses and the settings keep: the by-id link or the
    // device path.
    QString Path;
    // The tty it is (the by-id link resolved); the same as Path otherwise.
    QString Tty;
    // "FT232R USB UART, FTDI, S/N A50285BI"; empty when the system says nothing.
    QString Description;

    bool operator==(const TSerialDevice &) const = default;
};

// The ports the system lists now.
QList<TSystemPort> SystemSerialPorts();

// The serial devices under `devRoot` ("/dev" on a real system; a test passes a
// folder with fake by-id links and tty files) in the order described above.
// `system` names the real ports and describes them.
QList<TSerialDevice> ListSerialDevices(const QString &devRoot, const QList<TSystemPort> &system);

// The same for this computer.
QList<TSerialDevice> ListSerialDevices();

// The line a list shows for a device: "path — description" (just the path
// without a description; a by-id link also names its tty).
QString DeviceDisplayText(const TSerialDevice &device);
