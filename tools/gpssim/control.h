// The simulator's control channel: the one definition of its file names and of a client's
// exchange, shared by the simulator (which serves the drops), its own command mode
// (`orbisk-gpssim ctl`, for scripts and native tests) and the Windows test programs' client.
// Plain C++ with no operating-system calls: each client brings its platform's file calls.
//
// One exchange: the client writes the command line to control/NAME.tmp and renames it to
// NAME.cmd, so the simulator never reads half a command; the simulator runs the .cmd files in
// name order, deletes each and answers in NAME.done ("ok ..." or "error ..."), itself written
// under another name and renamed; the client reads the answer and deletes it.
#pragma once

#include <string>

namespace gpssim::control {

inline constexpr char kFolder[] = "control";       // in the bed folder
inline constexpr char kReadyFile[] = "gpssim.ready";  // in the bed folder: the serving simulator's pid
inline constexpr char kWritingSuffix[] = ".tmp";
inline constexpr char kCommandSuffix[] = ".cmd";
inline constexpr char kAnswerSuffix[] = ".done";

// "<client>-<id as 8 hex digits>-<sequence as 8 digits>". One client's names sort in the order
// it sent them, which is the order the simulator runs them in; the client word keeps apart the
// ids of different worlds (a Windows process id under Wine and a Linux one may be equal).
std::string dropName(const char* client, unsigned long id, unsigned long sequence);

// Whether an answer says the command was done.
bool isOk(const std::string& answer);

// What an exchange needs of its platform.
class Files {
public:
    virtual ~Files() = default;
    // Creates or replaces the file with exactly this text.
    virtual bool write(const std::string& path, const std::string& text) = 0;
    virtual bool rename(const std::string& from, const std::string& to) = 0;
    // The whole file; false while it does not exist.
    virtual bool read(const std::string& path, std::string* text) = 0;
    virtual void remove(const std::string& path) = 0;
    virtual void sleepMs(unsigned ms) = 0;
    // Any steady millisecond count.
    virtual unsigned long long nowMs() = 0;
    // The platform's code for the last failed call, for the report.
    virtual unsigned long lastError() { return 0; }
    // True once the client knows for certain that nobody will answer (the simulator it asks has
    // died); asked about every 100 ms while waiting.
    virtual bool serverGone() { return false; }
};

enum class Outcome {
    Answered,    // answer holds the simulator's reply, "ok ..." or "error ..."
    NotDropped,  // the command file could not be written (error: the platform's code)
    NoAnswer,    // nothing answered within the time-out; the command was taken back
    ServerGone,  // Files::serverGone said so before the time-out; the command was taken back
};

struct Reply {
    Outcome outcome = Outcome::NoAnswer;
    std::string answer;
    unsigned long error = 0;
};

// One exchange. base is the drop's path without suffix: the bed folder, kFolder and a
// dropName joined with the platform's separator. Blocks until answered or timeoutMs passed.
Reply exchange(Files& files, const std::string& base, const std::string& line, unsigned timeoutMs);

}  // namespace gpssim::control
