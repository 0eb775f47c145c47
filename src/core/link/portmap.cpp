/*
 * Maps COM numbers to device paths: a [Comm] COMn key in the settings file wins, otherwise COMn is
 * /dev/ttyS(n-1), and MapPortName passes names that are no COM name through unchanged.
 */
#include "portmap.h"

#include <QRegularExpression>

#include "settings/appsettings.h"
#include "settings/inifile.h"

QString linkkeys::ComKey(int n) {
    return QStringLiteral("COM%1").arg(n);
}

int ComNumberOf(const QString &commName) {
    // Matches the whole trimmed name case-insensitively, so " com3 " gives 3; "COM0" gives 0,
    // which ComDevice maps to an empty device.
    static const QRegularExpression re(QStringLiteral(R"(^(?:\\\\\.\\)?COM(\d{1,5})$)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(commName.trimmed());
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString DefaultComDevice(int n) {
    // COM1 is /dev/ttyS0, COM10 is /dev/ttyS9.
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
}

QString ComDevice(int n, const QString &settingsPath) {
    if (n < 1) return QString();
    // Numbers above MappedComCount, and an empty settings path, skip the file and use the default.
    if (n <= MappedComCount && !settingsPath.isEmpty()) {
        const QString mapped =
            TIniFile(settingsPath).ReadString(appkeys::Comm, linkkeys::ComKey(n), QString());
        if (!mapped.isEmpty()) return mapped;
    }
    return DefaultComDevice(n);
}

QString MapPortName(const QString &commName, const QString &settingsPath) {
    const int n = ComNumberOf(commName);
    if (n < 0) return commName;
    return ComDevice(n, settingsPath);
}
