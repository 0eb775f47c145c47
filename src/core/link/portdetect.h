#pragma once
// What port detection tries, and where it keeps what it found. Detection
// tries the COM numbers 1 … 10 by the old rules of the COM list (a number is
// tried when "COMn" occurs in the comma-joined list of the COM numbers that
// exist and n is not below the first of them), and after them every other
// serial device of the computer — a USB adapter that no COM number names yet
// is found too.

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

#include "link/serialdevices.h"

constexpr int DetectComCount = 10;

struct TDetectPlan {
    // TryCom[n]: COM n (1 … 10) is tried; TryCom[0] is unused.
    std::array<bool, DetectComCount + 1> TryCom{};
    // The devices tried after the COM numbers: every device of the list that
    // is not the device of a COM number tried before.
    QList<TSerialDevice> Others;
};

// `comNames` are the COM numbers that exist ("COM1", "COM3" …, TSerialPostInfo),
// `devices` the computer's serial devices (ListSerialDevices).
TDetectPlan PlanDetection(const QStringList &comNames, const QString &settingsPath,
                          const QList<TSerialDevice> &devices);

// The COM number under which a device found outside the COM numbers is kept:
// the number whose [Comm] COMn names it already, else the first number that
// neither a [Comm] COMn key nor an existing built-in port (`comNames`) uses,
// else the current port `portNo` (1 … 10), else COM1.
int ComNumberForDevice(const QString &device, const QString &settingsPath,
                       const QStringList &comNames, int portNo);

// Stores the choice: [Comm] Port=n and, when `device` is given and COM n does
// not stand for it yet, [Comm] COMn=device, in one write. False with the
// reason in `error` when the settings file could not be written.
bool StoreDetectedPort(const QString &settingsPath, int n, const QString &device,
                       QString *error = nullptr);
