/*
 * Builds the list of COM names that exist. For each number up to MaxPort it takes the device from
 * [Comm] COMn (only for the mapped range) or the built-in /dev/ttyS(n-1), and keeps "COMn" when
 * the system lists that device or, for a mapped one, when the path exists or is a TCP address. The
 * second constructor lets a caller pass its own system device list.
 */
#include "serialpostinfo.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSet>

#include "link/portmap.h"
#include "link/tcpcomm.h"
#include "settings/appsettings.h"
#include "settings/inifile.h"

TSerialPostInfo::TSerialPostInfo(const QString &settingsPath) {
    Enumerate(settingsPath, SystemDevices());
}

TSerialPostInfo::TSerialPostInfo(const QString &settingsPath, const QStringList &systemDevices) {
    Enumerate(settingsPath, systemDevices);
}

QStringList TSerialPostInfo::SystemDevices() {
    QStringList out;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        out << info.systemLocation();
    return out;
}

namespace {

QString Canonical(const QString &path) {
    const QString c = QFileInfo(path).canonicalFilePath();
    // A path that does not resolve is kept as it stands, without cleaning.
    return c.isEmpty() ? path : c;
}

}  // namespace

void TSerialPostInfo::Enumerate(const QString &settingsPath, const QStringList &systemDevices) {
    QSet<QString> listed;
    for (const QString &d : systemDevices) {
        // Both the listed path and its canonical form go in, so a mapped link and a tty the system
        // reports meet either way.
        listed.insert(d);
        listed.insert(Canonical(d));
    }
    const TIniFile ini(settingsPath);
    for (int n = 1; n <= MaxPort; ++n) {
        QString device;
        bool mapped = false;
        if (n <= MappedComCount) {
            device = ini.ReadString(appkeys::Comm, linkkeys::ComKey(n), QString());
            mapped = !device.isEmpty();
        }
        if (!mapped) device = DefaultComDevice(n);
        const bool exists = listed.contains(device) || listed.contains(Canonical(device)) ||
                            (mapped && (QFileInfo::exists(device) || IsTcpAddress(device)));
        if (exists) Ports << QStringLiteral("COM%1").arg(n);
    }
}
