/*
 * Sends one command line to a running simulator through files in its bed folder and turns the
 * outcome into printed text and an exit status. runCommandMode checks the arguments, joins the
 * words and passes the line to control::exchange, which does its writing, renaming, polling and
 * cleaning up through PosixFiles. An errno kept by a failed write or rename travels back in the
 * Reply and is printed from there. The pid in the ready file serves to tell a dead simulator from
 * a silent one or none at all.
 */
#include "tools/gpssim/command_mode.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/gpssim/control.h"

namespace gpssim {

namespace {

constexpr unsigned kDefaultTimeoutMs = 5000;
// A feed is answered once its bytes are in the pty, and the simulator itself gives up on that
// after 10 s ("error not drained"): wait long enough to hear its own answer.
constexpr unsigned kFeedTimeoutMs = 15000;

class PosixFiles : public control::Files {
public:
    explicit PosixFiles(std::string bed) : bed_(std::move(bed)) {}

    // Succeeds only if one call takes the whole text. After a failure exchange tries again, and
    // O_TRUNC makes that attempt start from an empty file.
    bool write(const std::string& path, const std::string& text) override {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return fail();
        bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        // Saved before ::close, which may change errno.
        if (!ok) errno_ = errno;
        ::close(fd);
        return ok;
    }
    bool rename(const std::string& from, const std::string& to) override {
        return ::rename(from.c_str(), to.c_str()) == 0 || fail();
    }
    // A file that cannot be opened is no error worth keeping: exchange polls with this until the
    // answer appears.
    bool read(const std::string& path, std::string* text) override {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        text->clear();
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text->append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
        return true;
    }
    // The result is ignored, because exchange also removes files that may not exist, such as an
    // old answer.
    void remove(const std::string& path) override { ::unlink(path.c_str()); }
    void sleepMs(unsigned ms) override {
        struct timespec ts = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
        // nanosleep leaves the remaining time in ts, so a sleep broken by a signal goes on for the
        // rest only.
        while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
        }
    }
    unsigned long long nowMs() override {
        struct timespec ts;
        // The monotonic clock does not jump when the system time is set, so time-outs keep their
        // length.
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<unsigned long long>(ts.tv_sec) * 1000 + static_cast<unsigned long long>(ts.tv_nsec / 1000000);
    }
    unsigned long lastError() override { return static_cast<unsigned long>(errno_); }
    // A simulator that was killed leaves its ready file naming a process that is gone: nobody
    // will answer. Without the file the simulator may be on its way up, so the client waits.
    bool serverGone() override {
        long pid = readyPid();
        // Signal 0 only asks whether the process exists. Just ESRCH counts as gone; EPERM means it
        // runs under another user. Zero and negative pids are kept out because kill takes them for
        // process groups.
        return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    }

    // The pid in the bed's ready file, 0 when there is none.
    long readyPid() {
        std::string text;
        if (!read(bed_ + "/" + control::kReadyFile, &text)) return 0;
        // Text that does not start with a number gives 0 and so counts as no ready file.
        return std::strtol(text.c_str(), nullptr, 10);
    }

private:
    // To be called straight after the failing call, while errno is still its own.
    bool fail() {
        errno_ = errno;
        return false;
    }

    std::string bed_;
    int errno_ = 0;
};

void usage() {
    std::fprintf(stderr,
                 "usage: orbisk-gpssim ctl DIR [--timeout MS] COMMAND [WORDS...]\n"
                 "  sends one command to the simulator serving the bed DIR and prints its answer;\n"
                 "  exit status 0: ok, 1: refused (error ...), 2: usage, 3: no simulator answered\n");
}

bool isFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int runCommandMode(int argc, char** argv) {
    if (argc < 1) {
        usage();
        return kCtlUsage;
    }
    std::string bed = argv[0];
    int first = 1;
    // 0 stands for "not given"; the check below refuses an explicit 0.
    unsigned timeoutMs = 0;
    if (first < argc && std::strcmp(argv[first], "--timeout") == 0) {
        char* end = nullptr;
        unsigned long ms = first + 1 < argc ? std::strtoul(argv[first + 1], &end, 10) : 0;
        // end stays null when the value is missing, and *end catches trailing characters as in
        // "500x". The limit is one hour.
        if (!end || *end || ms == 0 || ms > 3600 * 1000) {
            usage();
            return kCtlUsage;
        }
        timeoutMs = static_cast<unsigned>(ms);
        first += 2;
    }
    if (first >= argc || bed.empty()) {
        usage();
        return kCtlUsage;
    }
    // The simulator reads a command's words apart at blanks, so words given apart and a line
    // given whole come to the same.
    std::string line = argv[first];
    for (int i = first + 1; i < argc; ++i) line += std::string(" ") + argv[i];
    if (timeoutMs == 0) timeoutMs = std::strcmp(argv[first], "feed") == 0 ? kFeedTimeoutMs : kDefaultTimeoutMs;

    const std::string folder = bed + "/" + control::kFolder;
    // Checked first, so a wrong folder is reported at once and not after exchange's repeated
    // attempts to write.
    if (!isFolder(folder)) {
        std::fprintf(stderr, "orbisk-gpssim ctl: %s is no simulator's bed (it has no %s folder)\n", bed.c_str(),
                     control::kFolder);
        return kCtlNoAnswer;
    }
    PosixFiles files(bed);
    // The pid keeps clients running at the same time apart, and one process sends one command, so
    // the sequence stays 1: pid 4242 gives "ctl-00001092-00000001".
    const std::string base = folder + "/" + control::dropName("ctl", static_cast<unsigned long>(getpid()), 1);
    const control::Reply reply = control::exchange(files, base, line, timeoutMs);
    switch (reply.outcome) {
        case control::Outcome::Answered:
            std::printf("%s\n", reply.answer.c_str());
            return control::isOk(reply.answer) ? kCtlOk : kCtlRefused;
        case control::Outcome::NotDropped:
            std::fprintf(stderr, "orbisk-gpssim ctl: cannot write the command into %s: %s\n", folder.c_str(),
                         std::strerror(static_cast<int>(reply.error)));
            return kCtlNoAnswer;
        case control::Outcome::ServerGone:
            std::fprintf(stderr, "orbisk-gpssim ctl: the simulator of %s (pid %ld) is not running\n", bed.c_str(),
                         files.readyPid());
            return kCtlNoAnswer;
        case control::Outcome::NoAnswer:
            break;
    }
    // Reached only for NoAnswer. A pid in the ready file means a simulator that kept silent; 0
    // means none has announced itself.
    if (long pid = files.readyPid())
        std::fprintf(stderr, "orbisk-gpssim ctl: the simulator of %s (pid %ld) did not answer within %u ms: %s\n",
                     bed.c_str(), pid, timeoutMs, line.c_str());
    else
        std::fprintf(stderr, "orbisk-gpssim ctl: no simulator is running on %s (no %s there); nothing answered within %u ms\n",
                     bed.c_str(), control::kReadyFile, timeoutMs);
    return kCtlNoAnswer;
}

}  // namespace gpssim
