#pragma once
// Who may open a serial device, for the advice when the system refused it:
// joining the device's group helps only when that group may read and write
// it and is not root's; a pseudo-terminal of another user (group tty, which
// may only write) or a device of root alone needs something else.

#include <QString>

struct TMessageTexts;

struct TDeviceAccess {
    bool Known = false;           // the device could be looked at
    QString Owner;                // the owner's user name (or number)
    QString Group;                // the group's name (or number)
    bool OwnerIsUser = false;     // this program runs as the owner
    bool GroupIsRoot = false;     // group 0
    bool GroupReadWrite = false;  // the group may read and write it
    bool InGroupNow = false;      // this program runs with the group
    bool InGroupListed = false;   // the group database lists the user (a new login has it)
};

// The device's owner, group and modes, and the user's groups (symbolic links
// followed).
TDeviceAccess DeviceAccessOf(const QString &device);

// The advice for a device the system would not open for the user; empty when
// none fits.
QString PermissionAdvice(const TDeviceAccess &access, const TMessageTexts &texts);
