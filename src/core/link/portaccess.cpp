/*
 * Reads a device file's owner, group and mode with stat and works out whether the running user is
 * in its group, either now (effective or supplementary group ids) or only in the group database,
 * so that a new login would have it. PermissionAdvice turns those facts into one of four texts, so
 * DeviceAccessOf must run first and its result be passed in.
 */
#include "portaccess.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <vector>

#include "text/helpers.h"
#include "text/sharedtexts.h"

namespace {

// Falls back to the numeric id when the password database has no entry, so the name is never
// empty.
QString UserName(uid_t uid) {
    const passwd *pw = getpwuid(uid);
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}

}  // namespace

TDeviceAccess DeviceAccessOf(const QString &device) {
    TDeviceAccess a;
    struct stat st {};
    // When stat fails, every flag stays false and Known stays false, which PermissionAdvice maps
    // to the plain no-access text.
    if (stat(QFile::encodeName(device).constData(), &st) != 0) return a;
    a.Known = true;
    a.Owner = UserName(st.st_uid);
    a.OwnerIsUser = st.st_uid == geteuid();
    a.GroupIsRoot = st.st_gid == 0;
    // Both bits must be set: mode 0620 (group may only write, as on a tty) gives false.
    a.GroupReadWrite = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    const group *gr = getgrgid(st.st_gid);
    a.Group = gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(st.st_gid);
    if (gr) {
        const QByteArray user = UserName(geteuid()).toLocal8Bit();
        for (char **member = gr->gr_mem; *member; ++member)
            if (user == *member) a.InGroupListed = true;
    }
    // The group is also counted as listed when it is the user's primary group in the password
    // entry, which gr_mem does not have to name.
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_gid == st.st_gid)
        a.InGroupListed = true;
    a.InGroupNow = getegid() == st.st_gid;
    // The first call only counts the supplementary groups and the second fills the vector; when
    // the counts differ, InGroupNow keeps the value from the effective gid alone.
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? size_t(count) : 0);
    if (count > 0 && getgroups(count, groups.data()) == count)
        for (const gid_t g : groups)
            if (g == st.st_gid) a.InGroupNow = true;
    return a;
}

QString PermissionAdvice(const TDeviceAccess &a, const TMessageTexts &t) {
    if (!a.Known || a.OwnerIsUser) return t.sOpenAdviceNoAccess;
    // A group that may not read and write, or root's group, is no group to
    // join: only the owner uses the device.
    if (!a.GroupReadWrite || a.GroupIsRoot) return Fill(t.sOpenAdviceOwnerOnly, a.Owner);
    // The user has the group already and is still refused, so joining it would not help.
    if (a.InGroupNow) return t.sOpenAdviceNoAccess;
    if (a.InGroupListed) return Fill(t.sOpenAdviceLogInAgain, a.Group);
    return Fill(t.sOpenAdvicePermission, a.Group);
}
