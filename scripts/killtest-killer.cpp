// The helper of scripts/killtest.sh: runs a command and either lets it finish
// (and says when it wrote the files named) or kills it with SIGKILL a given
// time after it started.
//
//   killtest-killer run FILE... -- COMMAND [ARG...]
//       prints "<total ms> <first write ms> <last change ms> <exit status>":
//       the files' modification times (the first) and change times (the last,
//       a rename counts) since the start, over the files the command wrote.
//   killtest-killer kill MS -- COMMAND [ARG...]
//       prints "killed" when the command was still running MS ms after its
//       start, else "exited <status>".
//   killtest-killer watch DIR MS -- COMMAND [ARG...]
//       the same, MS ms after the command began its first save under DIR:
//       a save writes an unnamed temporary file there first (O_TMPFILE),
//       which the killer sees among the command's open files.
//
// Built by the script with g++ alone (no Qt).
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

double Now(clockid_t clock) {
    timespec t;
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

pid_t Spawn(char **argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv);
        std::fprintf(stderr, "killtest-killer: %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    return pid;
}

int Status(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Whether the process holds an unnamed temporary file under `dir` open.
bool SavingUnder(pid_t pid, const std::string &dir) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR *d = opendir(fds.c_str());
    if (!d) return false;
    bool found = false;
    while (const dirent *e = readdir(d)) {
        char target[4096];
        const ssize_t n = readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        const std::string t(target, size_t(n));
        if (t.compare(0, dir.size(), dir) == 0 && t.find("/#") != std::string::npos &&
            t.find("(deleted)") != std::string::npos) {
            found = true;
            break;
        }
    }
    closedir(d);
    return found;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: killtest-killer run FILE... -- COMMAND [ARG...]\n"
                 "       killtest-killer kill MS -- COMMAND [ARG...]\n"
                 "       killtest-killer watch DIR MS -- COMMAND [ARG...]\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 4) return Usage();
    int dash = 0;
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], "--") == 0) {
            dash = i;
            break;
        }
    if (dash == 0 || dash + 1 >= argc) return Usage();
    char **command = argv + dash + 1;

    if (std::strcmp(argv[1], "run") == 0) {
        const double wallStart = Now(CLOCK_REALTIME), start = Now(CLOCK_MONOTONIC);
        const pid_t pid = Spawn(command);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        const double total = Now(CLOCK_MONOTONIC) - start;
        double first = -1, last = -1;
        for (int i = 2; i < dash; ++i) {
            struct stat st;
            if (stat(argv[i], &st) != 0) continue;
            const double m = double(st.st_mtim.tv_sec) * 1000.0 + st.st_mtim.tv_nsec / 1e6;
            const double c = double(st.st_ctim.tv_sec) * 1000.0 + st.st_ctim.tv_nsec / 1e6;
            if (c < wallStart) continue;  // not written by this run
            first = first < 0 ? m - wallStart : std::min(first, m - wallStart);
            last = std::max(last, c - wallStart);
        }
        std::printf("%.3f %.3f %.3f %d\n", total, first, last, Status(status));
        return 0;
    }
    const bool watch = std::strcmp(argv[1], "watch") == 0 && dash == 4;
    if ((std::strcmp(argv[1], "kill") == 0 && dash == 3) || watch) {
        const std::string dir = watch ? argv[2] : "";
        const double after = std::atof(argv[dash - 1]);
        double start = Now(CLOCK_MONOTONIC);
        const pid_t pid = Spawn(command);
        bool counting = !watch;
        int status = 0;
        for (;;) {
            const pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                std::printf("exited %d\n", Status(status));
                return 0;
            }
            if (!counting && SavingUnder(pid, dir)) {
                counting = true;
                start = Now(CLOCK_MONOTONIC);
            }
            if (counting) {
                const double left = after - (Now(CLOCK_MONOTONIC) - start);
                if (left <= 0) break;
                const double nap = std::min(left, 0.1);
                const timespec t{0, long(nap * 1e6)};
                nanosleep(&t, nullptr);
            } else {
                const timespec t{0, 100000};
                nanosleep(&t, nullptr);
            }
        }
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // It may have ended on its own just before the signal.
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            std::printf("killed\n");
        else
            std::printf("exited %d\n", Status(status));
        return 0;
    }
    return Usage();
}
