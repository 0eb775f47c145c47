/*
 * Decides which ports detection tries, and stores the port it found in the settings file.
 * PlanDetection picks COM numbers from the comma-joined list of existing COM names, then adds each
 * listed serial device whose canonical path no tried COM number reaches. For a device found
 * outside the COM numbers, ComNumberForDevice picks a number and StoreDetectedPort writes Port
 * and, if needed, the COMn mapping in one batch.
 */
#include "portdetect.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "link/portmap.h"
#include "settings/appsettings.h"
#include "settings/inifile.h"

namespace {

// Resolves symbolic links so that a by-id link and its tty compare equal; a path that does not
// exist has no canonical form and is only cleaned.
QString Canonical(const QString &path) {
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(path) : c;
}

}  // namespace

TDetectPlan PlanDetection(const QStringList &comNames, const QString &settingsPath,
                          const QList<TSerialDevice> &devices) {
    TDetectPlan plan;
    QString list;
    for (const QString &name : comNames) list += "," + name;
    bool ok = false;
    // "COM3" gives mid(3) "3" and first 3; a first name without a number after "COM" falls back to
    // 1.
    int first = comNames.isEmpty() ? 1 : comNames.first().mid(3).toInt(&ok);
    if (!ok) first = 1;
    QSet<QString> tried;
    // With an empty comNames nothing is tried and TryCom stays all false.
    for (int n = 1; n <= DetectComCount && !comNames.isEmpty(); ++n) {
        // A plain search in the list text: COM1 also occurs in a list holding
        // only COM12, and then n < first rules it out.
        plan.TryCom[size_t(n)] = list.contains(QStringLiteral("COM%1").arg(n)) && n >= first;
        // Each tried number's device is recorded so that the same device is not tried again under
        // another name.
        if (plan.TryCom[size_t(n)]) tried.insert(Canonical(ComDevice(n, settingsPath)));
    }
    for (const TSerialDevice &d : devices)
        if (!tried.contains(Canonical(d.Tty)) && !tried.contains(Canonical(d.Path)))
            plan.Others.append(d);
    return plan;
}

int ComNumberForDevice(const QString &device, const QString &settingsPath,
                       const QStringList &comNames, int portNo) {
    const TIniFile ini(settingsPath);
    const QString wanted = Canonical(device);
    for (int n = 1; n <= MappedComCount; ++n) {
        const QString mapped = ini.ReadString(appkeys::Comm, linkkeys::ComKey(n), QString());
        // The raw text is compared first, then canonical forms, so a mapping written as a by-id
        // link matches the tty it points to.
        if (!mapped.isEmpty() && (mapped == device || Canonical(mapped) == wanted)) return n;
    }
    for (int n = 1; n <= MappedComCount; ++n) {
        // Skips any number that has a [Comm] COMn key or whose built-in port exists, so no
        // existing mapping is overwritten.
        if (ini.ValueExists(appkeys::Comm, linkkeys::ComKey(n))) continue;
        if (comNames.contains(QStringLiteral("COM%1").arg(n))) continue;
        return n;
    }
    // A current port of 0 or above 10 falls back to COM1.
    return portNo >= 1 && portNo <= MappedComCount ? portNo : 1;
}

bool StoreDetectedPort(const QString &settingsPath, int n, const QString &device, QString *error) {
    TIniFile ini(settingsPath);
    {
        TIniFile::Batch batch(ini);
        ini.WriteInteger(appkeys::Comm, appkeys::Port, n);
        // Writes only when COM n does not already resolve to the device; the built-in default,
        // e.g. /dev/ttyS1 for n = 2, removes the key instead of storing it.
        if (!device.isEmpty() && ComDevice(n, settingsPath) != device) {
            if (device == DefaultComDevice(n))
                ini.DeleteKey(appkeys::Comm, linkkeys::ComKey(n));
            else
                ini.WriteString(appkeys::Comm, linkkeys::ComKey(n), device);
        }
        // The batch ends at the closing brace; whether the write succeeded is read from LastError
        // after that.
        batch.Commit();
    }
    if (!ini.LastError().isEmpty()) {
        if (error) *error = ini.LastError();
        return false;
    }
    return true;
}
