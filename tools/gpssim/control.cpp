#include "tools/gpssim/control.h"

#include <cstdio>

namespace gpssim::control {

namespace {

// Under load Wine has been seen to fail one of the drop's file calls once; a command is only
// given up after repeated failures over about a second.
constexpr int kDropAttempts = 50;
constexpr unsigned kDropRetryMs = 20;
// The simulator serves the folder every 10 ms.
constexpr unsigned kAnswerPollMs = 5;
constexpr unsigned long long kGoneCheckMs = 100;

}  // namespace

std::string dropName(const char* client, unsigned long id, unsigned long sequence) {
    char name[64];
    std::snprintf(name, sizeof name, "%s-%08lx-%08lu", client, id, sequence);
    return name;
}

bool isOk(const std::string& answer) { return answer.compare(0, 2, "ok") == 0; }

Reply exchange(Files& files, const std::string& base, const std::string& line, unsigned timeoutMs) {
    const std::string writing = base + kWritingSuffix, command = base + kCommandSuffix,
                      answer = base + kAnswerSuffix;
    Reply reply;
    // An answer left by an earlier client of the same name that gave up waiting must not pass
    // for this command's.
    files.remove(answer);
    bool dropped = false;
    for (int attempt = 0; attempt < kDropAttempts && !dropped; ++attempt) {
        if (attempt) files.sleepMs(kDropRetryMs);
        dropped = files.write(writing, line) && files.rename(writing, command);
        if (!dropped) reply.error = files.lastError();
    }
    if (!dropped) {
        files.remove(writing);
        reply.outcome = Outcome::NotDropped;
        return reply;
    }
    reply.error = 0;
    const unsigned long long begin = files.nowMs();
    unsigned long long checked = begin;
    while (!files.read(answer, &reply.answer)) {
        const unsigned long long now = files.nowMs();
        const bool late = now - begin > timeoutMs;
        const bool gone = !late && now - checked >= kGoneCheckMs && files.serverGone();
        if (now - checked >= kGoneCheckMs) checked = now;
        if (late || gone) {
            // Taken back, so that a simulator that comes later does not run a command whose
            // sender has given up. One that took it already may still answer; see above.
            files.remove(command);
            reply.answer.clear();
            reply.outcome = gone ? Outcome::ServerGone : Outcome::NoAnswer;
            return reply;
        }
        files.sleepMs(kAnswerPollMs);
    }
    files.remove(answer);
    reply.outcome = Outcome::Answered;
    return reply;
}

}  // namespace gpssim::control
