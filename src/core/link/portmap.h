#pragma once
// COM numbers and the devices behind them. The operator keeps thinking in
// COM1 … COM10; section [Comm] of SYSTEM.CFG maps a number to a device with the
// keys COM1 … COM10 (a serial adapter, a pseudo-terminal, any path). Without a
// key, COMn is the n-th built-in port /dev/ttyS(n-1). A name that is already a
// device path is used as it is.

#include <QString>

namespace linkkeys {
// [Comm] COM1 … COM10: device path of that COM number.
QString ComKey(int n);
// [Comm] TraceFile: when set, every frame and answer byte goes to this file.
inline const QString TraceFile = "TraceFile";
}  // namespace linkkeys

constexpr int MappedComCount = 10;

// The number of "COMn" or "\\.\COMn" (case ignored); -1 for anything else.
int ComNumberOf(const QString &commName);

// The device of COM number n when no key names one.
QString DefaultComDevice(int n);

// The device that COM number n stands for, read from the settings file (an
// empty path means "no settings file": defaults only).
QString ComDevice(int n, const QString &settingsPath);

// The device for a port name: "COMn" and "\\.\COMn" through the map, anything
// else unchanged. Empty for COM0 ("None") and other numbers below 1.
QString MapPortName(const QString &commName, const QString &settingsPath);
