#pragma once
// Opening the register's port: from the name the operator chose to an open
// link engine. The opener turns a port name into a device through the COM map
// of the settings file, starts the protocol trace the settings ask for, opens
// the engine's port and, when that fails, words the reason with advice for the
// operator. The GUI, the command-line front end and port detection all open
// ports this way.

#include <QString>

class TLinkEngine;
struct TMessageTexts;

// Port name of a COM number: "\\.\COM10" for port 10, "COM<n>" otherwise.
QString PortName(int portNo);

// What a port argument names: "COM3", "\\.\COM3" or "3" a COM number (PortNo,
// Device empty); anything else ("/dev/ttyUSB0", a link, "tcp://…") a device
// (Device set, PortNo 0).
struct TPortArgument {
    int PortNo = 0;
    QString Device;
};
TPortArgument ParsePortArgument(const QString &text);

struct TOpenOutcome {
    bool Ok = false;
    QString Device;  // the device the name stood for
    QString Error;   // for the operator, when not Ok
    // The trace file that could not be opened, and why (the port may still
    // be open: tracing is then off).
    QString TraceFile;
    QString TraceError;
};

class TPortOpener {
  public:
    // `settingsPath` is SYSTEM.CFG ([Comm] COMn and TraceFile; empty: defaults
    // only); `texts` word the open error.
    TPortOpener(QString settingsPath, const TMessageTexts &texts);

    // A trace file that replaces [Comm] TraceFile (command line, tests).
    void SetTraceFile(const QString &path) { TraceOverride = path; }

    // The device a port name stands for; empty for COM0 ("None").
    QString DeviceOf(const QString &portName) const;

    // Opens `link`'s port on the device of `portName` and starts its trace
    // (a trace file that cannot be opened is reported in the outcome).
    TOpenOutcome Open(TLinkEngine &link, const QString &portName) const;

  private:
    QString ErrorText(const TLinkEngine &link, const QString &portName,
                      const QString &device) const;
    QString TraceFile() const;

    QString SettingsPath;
    const TMessageTexts &Texts;
    QString TraceOverride;
};
