/*
 * Turns a port name into a device, opens it on a link engine with the configured trace and words
 * any failure. Open closes an active port, switches the trace file, lends the message texts to the
 * comm object while the device opens, and on failure builds ErrorText from the comm's kind of
 * failure before closing again. DeviceOf and TraceFile read the settings file anew on each call.
 */
#include "portopener.h"

#include <QRegularExpression>

#include "link/comm.h"
#include "link/linkengine.h"
#include "link/portaccess.h"
#include "link/portmap.h"
#include "settings/appsettings.h"
#include "settings/inifile.h"
#include "text/sharedtexts.h"

QString PortName(int portNo) {
    // Port 10 gives "\\.\COM10", port 3 gives "COM3".
    return portNo == 10 ? QString("\\\\.\\COM%1").arg(portNo) : QString("COM%1").arg(portNo);
}

TPortArgument ParsePortArgument(const QString &text) {
    static const QRegularExpression number(QStringLiteral(R"(^\d{1,5}$)"));
    TPortArgument a;
    const QString t = text.trimmed();
    // COM names come first, so "COM3" and "\\.\COM3" give 3; then a bare number of up to five
    // digits; anything else keeps the untrimmed text as the device.
    if (const int n = ComNumberOf(t); n >= 0)
        a.PortNo = n;
    else if (number.match(t).hasMatch())
        a.PortNo = t.toInt();
    else
        a.Device = text;
    return a;
}

TPortOpener::TPortOpener(QString settingsPath, const TMessageTexts &texts)
    : SettingsPath(std::move(settingsPath)), Texts(texts) {}

QString TPortOpener::DeviceOf(const QString &portName) const {
    return MapPortName(portName, SettingsPath);
}

QString TPortOpener::TraceFile() const {
    // An override always wins; with neither an override nor a settings file the result is empty.
    if (!TraceOverride.isEmpty() || SettingsPath.isEmpty()) return TraceOverride;
    return TIniFile(SettingsPath).ReadString(appkeys::Comm, linkkeys::TraceFile, QString());
}

TOpenOutcome TPortOpener::Open(TLinkEngine &link, const QString &portName) const {
    TOpenOutcome o;
    o.Device = DeviceOf(portName);
    // Any open port is closed first, so the device is opened anew even when the name is the same.
    if (link.isActive()) link.ClosePort();
    const QString trace = TraceFile();
    // The trace is reopened only when its file changed or it is off; a trace that cannot be opened
    // is reported in the outcome but does not stop the port from opening.
    if ((trace != link.Trace().Path() || !link.Trace().IsOn()) && !link.Trace().Open(trace)) {
        o.TraceFile = trace;
        o.TraceError = Texts.sTraceNotOpened.arg(trace, link.Trace().ErrorText());
    }
    // The texts are lent only for the OpenDevice call and taken back right after it.
    link.Comm()->SetTexts(&Texts);
    // An empty device, such as that of COM0, fails without any attempt to open.
    o.Ok = !o.Device.isEmpty() && link.OpenDevice(o.Device);
    link.Comm()->SetTexts(nullptr);
    if (!o.Ok) {
        o.Error = ErrorText(link, portName, o.Device);
        link.ClosePort();  // ends the trace too
    }
    return o;
}

QString TPortOpener::ErrorText(const TLinkEngine &link, const QString &portName,
                               const QString &device) const {
    QString text = Texts.sOpenPortError + " " + portName + "!\r\n" + Texts.sOpenPortAdvice;
    // No device behind the name: only the no-device text follows, as there is no comm reason to
    // show.
    if (device.isEmpty()) return text + "\r\n" + Texts.sOpenNoDevice.arg(portName);
    const QString reason = link.Comm()->ErrorText();
    // The comm's own reason when it gave one, else a generic text.
    text += "\r\n" + device + ": " + (reason.isEmpty() ? Texts.sOpenCannot : reason);
    switch (link.Comm()->LastOpenFailure()) {
        case TOpenFailure::PermissionDenied:
            // Only a permission failure looks at the device's owner, group and modes for its
            // advice.
            return text + "\r\n" + PermissionAdvice(DeviceAccessOf(device), Texts);
        case TOpenFailure::Busy:
            return text + "\r\n" + Texts.sOpenAdviceBusy;
        case TOpenFailure::NotFound:
            return text + "\r\n" + Texts.sOpenAdviceNotFound;
        case TOpenFailure::BadAddress:
            return text + "\r\n" + Texts.sOpenAdviceTcpAddress;
        case TOpenFailure::UnknownHost:
            return text + "\r\n" + Texts.sOpenAdviceUnknownHost;
        case TOpenFailure::Refused:
            return text + "\r\n" + Texts.sOpenAdviceRefused;
        case TOpenFailure::NoReply:
            return text + "\r\n" + Texts.sOpenAdviceNoReply;
        default:
            return text;
    }
}
