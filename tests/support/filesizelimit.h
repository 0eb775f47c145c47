#pragma once
// A full disk for the test that makes one: while the guard lives, no file of
// this process may grow beyond `bytes` (the soft RLIMIT_FSIZE, which binds
// root too), and a write beyond it fails with "File too large" instead of
// raising SIGXFSZ.

#include <sys/resource.h>

#include <csignal>

class TFileSizeLimit {
  public:
    explicit TFileSizeLimit(rlim_t bytes) {
        OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &Old);
        rlimit lower = Old;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &Old);
        std::signal(SIGXFSZ, OldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;

  private:
    rlimit Old{};
    void (*OldHandler)(int) = SIG_DFL;
};
