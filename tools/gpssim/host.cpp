/*
 * Reads the Linux clocks, logs to stderr and replaces files and links by renaming a finished one
 * over the old.
 */
#include "tools/gpssim/host.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

namespace gpssim {

void logf(const char* format, ...) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    std::fprintf(stderr, "%lld.%03ld gpssim: ", static_cast<long long>(ts.tv_sec), ts.tv_nsec / 1000000);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

std::int64_t monotonicNanoseconds() {
    struct timespec ts;
    // The raw clock is neither set nor slewed by time adjustment, unlike the wall clock.
    clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double nowSeconds() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

bool writeWholeFile(const std::string& path, const std::string& text) {
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // A short write counts as failure: the rename is skipped and the file already at path stays as
    // it was.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok && ::rename(tmp.c_str(), path.c_str()) == 0;
}

bool pointLink(const std::string& path, const std::string& target) {
    std::string tmp = path + ".new";
    ::unlink(tmp.c_str());
    // symlink refuses a name that exists, so a link left by an interrupted run has to go first.
    // The rename then replaces the link at path itself, not what it points to.
    if (::symlink(target.c_str(), tmp.c_str()) != 0) return false;
    return ::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace gpssim
