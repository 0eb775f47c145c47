#pragma once
// An advisory lock (flock) that programs of this folder hold while they
// change a shared file or talk to one register: released when the object
// goes, and by the system when the holder dies, so a killed run never leaves
// a lock behind. The lock file stays; only holding it counts.

#include <QString>

class TFileLock {
  public:
    TFileLock() = default;
    ~TFileLock() { Release(); }
    TFileLock(const TFileLock &) = delete;
    TFileLock &operator=(const TFileLock &) = delete;

    enum class TWait { No, Yes };
    // Locks `path` (a lock file, made with its folder when missing, or a
    // folder) for this object alone. With TWait::No a lock another holds
    // fails at once; Holder() then gives that holder's process id when it
    // left one. False with the system's reason in `why` (when given).
    bool Lock(const QString &path, TWait wait, QString *why = nullptr);
    // Writes this process's id into the lock file, for Holder() of others.
    void LeaveProcessId();
    void Release();
    bool Held() const { return Fd >= 0; }
    // The last Lock failed because another holds the lock (not because the
    // lock file could not be made or opened).
    bool Busy() const { return IsBusy; }
    // The process id the holder left in the lock file, 0 when none.
    qint64 Holder() const { return HolderPid; }

  private:
    int Fd = -1;
    bool IsBusy = false;
    qint64 HolderPid = 0;
};
