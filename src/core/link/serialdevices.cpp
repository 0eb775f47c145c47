/*
 * Lists the computer's serial devices in the order the operator sees them: by-id links, then
 * numbered ttyUSB, ttyACM and ttyS files, then any other port the system reports. Each entry is
 * recorded by its canonical tty in a shared set, so a tty already reached through a link is not
 * listed again under its plain name. Descriptions come from the system port data, looked up by
 * canonical path; DeviceDisplayText formats one entry for a list.
 */
#include "serialdevices.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QSet>
#include <algorithm>

QList<TSystemPort> SystemSerialPorts() {
    QList<TSystemPort> out;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        out.append(
            {info.systemLocation(), info.description(), info.manufacturer(), info.serialNumber()});
    return out;
}

namespace {

QString Canonical(const QString &path) {
    // A path that does not exist has no canonical form and is only cleaned.
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(path) : c;
}

// ttyUSB2 before ttyUSB10: the name's stem, then its trailing number.
bool NaturalLess(const QString &a, const QString &b) {
    // Splits off the run of trailing digits: "ttyUSB10" gives ("ttyUSB", 10), and "ttyS" gives
    // ("ttyS", 0) since an empty number reads as 0.
    const auto split = [](const QString &s) {
        qsizetype i = s.size();
        while (i > 0 && s[i - 1].isDigit()) --i;
        return std::pair{s.left(i), s.mid(i).toLongLong()};
    };
    const auto [stemA, numberA] = split(a);
    const auto [stemB, numberB] = split(b);
    if (stemA != stemB) return stemA < stemB;
    if (numberA != numberB) return numberA < numberB;
    // Names with the same stem and number, such as "ttyS01" and "ttyS1", fall back to plain text
    // order so that the order stays strict.
    return a < b;
}

QString Describe(const TSystemPort &port) {
    QStringList parts;
    if (!port.Description.isEmpty()) parts << port.Description;
    // The manufacturer is left out when the description already contains it: "FTDI USB" with
    // "FTDI" gives just "FTDI USB".
    if (!port.Manufacturer.isEmpty() && !port.Description.contains(port.Manufacturer))
        parts << port.Manufacturer;
    if (!port.SerialNumber.isEmpty()) parts << "S/N " + port.SerialNumber;
    return parts.join(", ");
}

}  // namespace

QList<TSerialDevice> ListSerialDevices(const QString &devRoot, const QList<TSystemPort> &system) {
    const QString root = QDir::cleanPath(devRoot);
    const QString canonicalRoot = Canonical(root);
    // A device file as the operator knows it: under devRoot when it lies there.
    const auto underRoot = [&](const QString &canonical) {
        const QFileInfo f(canonical);
        // A canonical path whose folder is the root's canonical folder is shown under the root as
        // given, so a /dev reached through a link still shows /dev paths.
        return f.absolutePath() == canonicalRoot ? root + "/" + f.fileName() : canonical;
    };
    QHash<QString, TSystemPort> known;  // by canonical path
    // Two system entries for one tty leave the later one, since insert replaces the value.
    for (const TSystemPort &p : system) known.insert(Canonical(p.Location), p);

    QList<TSerialDevice> out;
    QSet<QString> covered;  // canonical ttys already in the list
    const auto add = [&](const QString &path, const QString &canonical) {
        covered.insert(canonical);
        // A tty the system does not list gets an empty port and so an empty description.
        out.append({path, underRoot(canonical), Describe(known.value(canonical))});
    };

    // The by-id links of USB adapters, by name.
    const QDir byId(root + "/serial/by-id");
    // QDir::System admits device nodes and links to them; Files admits regular files as well.
    QStringList links = byId.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    std::sort(links.begin(), links.end(), NaturalLess);
    for (const QString &name : links) {
        const QFileInfo link(byId.filePath(name));
        // exists() follows the link, so a link whose target is gone is false here.
        if (!link.isSymLink() || !link.exists()) continue;  // a dangling link: the adapter is gone
        const QString tty = Canonical(link.filePath());
        // Two links to one adapter: only the first in natural order is kept.
        if (covered.contains(tty)) continue;
        add(link.filePath(), tty);
    }

    // The ttys of this root, the families in their usual order.
    const QDir dir(root);
    for (const QString &family :
         {QStringLiteral("ttyUSB"), QStringLiteral("ttyACM"), QStringLiteral("ttyS")}) {
        // The exact pattern drops names that the wildcard also matches, such as ttySAC0 for the
        // ttyS family.
        const QRegularExpression numbered("^" + family + R"(\d+$)");
        QStringList names = dir.entryList({family + "*"}, QDir::System | QDir::Files);
        std::sort(names.begin(), names.end(), NaturalLess);
        for (const QString &name : names) {
            if (!numbered.match(name).hasMatch()) continue;
            const QString path = dir.filePath(name);
            const QString tty = Canonical(path);
            if (covered.contains(tty)) continue;
            // ttyS0 … ttyS31 exist on every PC; only those the system lists have a UART.
            if (family == "ttyS" && !known.contains(tty)) continue;
            add(path, tty);
        }
    }

    // Whatever else the system lists (ttyAMA0, rfcomm0 …).
    QStringList rest;
    for (const TSystemPort &p : system) {
        const QString tty = Canonical(p.Location);
        // Keeps only ttys that exist and are not listed yet; checking rest drops system entries
        // that resolve to the same tty.
        if (!covered.contains(tty) && QFileInfo::exists(tty) && !rest.contains(tty)) rest << tty;
    }
    std::sort(rest.begin(), rest.end(), NaturalLess);
    // Each remaining tty is shown under the root when it lies there.
    for (const QString &tty : rest) add(underRoot(tty), tty);
    return out;
}

QList<TSerialDevice> ListSerialDevices() {
    return ListSerialDevices(QStringLiteral("/dev"), SystemSerialPorts());
}

QString DeviceDisplayText(const TSerialDevice &device) {
    QStringList parts;
    if (!device.Description.isEmpty()) parts << device.Description;
    // A by-id link names its tty in the parentheses; a plain tty is not repeated.
    if (device.Tty != device.Path) parts << device.Tty;
    return parts.isEmpty() ? device.Path : device.Path + "  (" + parts.join(", ") + ")";
}
