#include "tests/support/win/sim_control.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "tools/gpssim/control.h"

namespace {

bool readWholeFile(const std::string& path, std::string* text) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    text->clear();
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) text->append(buffer, n);
    CloseHandle(h);
    return true;
}

// The file calls of the control exchange, as a Windows program on the bed makes them.
//
// The simulator's command mode (orbisk-gpssim ctl) is the client for scripts; this client does
// not start it: Wine does run a Linux program, but hands back no handle that tells when it has
// ended nor a pipe for its answer (program_driver.cpp's runUnix needs a shell and a mark file
// for that), and a test sends its commands by the hundred, each a Wine process start. So the
// two share the one definition of the exchange instead (tools/gpssim/control.h): the same
// names, steps, retries and time-out, only the file calls here being Win32's.
class WinFiles : public gpssim::control::Files {
public:
    bool write(const std::string& path, const std::string& text) override {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return fail();
        DWORD n = 0;
        bool ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr) && n == text.size();
        if (!ok) error_ = GetLastError();
        CloseHandle(h);
        return ok;
    }
    bool rename(const std::string& from, const std::string& to) override {
        return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) || fail();
    }
    bool read(const std::string& path, std::string* text) override { return readWholeFile(path, text); }
    void remove(const std::string& path) override { DeleteFileA(path.c_str()); }
    void sleepMs(unsigned ms) override { Sleep(ms); }
    unsigned long long nowMs() override { return GetTickCount64(); }
    unsigned long lastError() override { return error_; }

private:
    bool fail() {
        error_ = GetLastError();
        return false;
    }
    DWORD error_ = 0;
};

// "COM2:" or "com2" to the file the simulator records that port in ("com2.bin" would name the
// device COM2 itself on Windows).
std::string rxFile(const std::string& port) {
    std::string name;
    for (char c : port)
        if (c != ':') name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return SimControl::bedFolder() + "\\rx\\from-" + name + ".bin";
}

std::string hexOf(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

}  // namespace

std::string SimControl::bedFolder() {
    const char* bed = std::getenv("ORBISK_BED");
    return bed && *bed ? bed : std::string();
}

std::string SimControl::command(const std::string& line, unsigned timeoutMs) {
    std::string bed = bedFolder();
    if (bed.empty()) {
        ADD_FAILURE() << "no test bed (ORBISK_BED unset) for: " << line;
        return "error no bed";
    }
    static unsigned long sequence = 0;
    const std::string base = bed + "\\" + gpssim::control::kFolder + "\\" +
                             gpssim::control::dropName("win", GetCurrentProcessId(), ++sequence);
    WinFiles files;
    const gpssim::control::Reply reply = gpssim::control::exchange(files, base, line, timeoutMs);
    switch (reply.outcome) {
        case gpssim::control::Outcome::Answered:
            return reply.answer;
        case gpssim::control::Outcome::NotDropped:
            ADD_FAILURE() << "cannot drop the command file " << base << gpssim::control::kCommandSuffix << " (error "
                          << reply.error << ")";
            return "error cannot write";
        case gpssim::control::Outcome::NoAnswer:
        case gpssim::control::Outcome::ServerGone:
            break;
    }
    ADD_FAILURE() << "the simulator did not answer within " << timeoutMs << " ms: " << line;
    return "error no answer";
}

bool SimControl::commandOk(const std::string& line, unsigned timeoutMs) {
    std::string answer = command(line, timeoutMs);
    if (gpssim::control::isOk(answer)) return true;
    ADD_FAILURE() << "simulator: " << line << " -> " << answer;
    return false;
}

bool SimControl::reset() { return commandOk("stop-all") && commandOk("clear-rx all"); }

bool SimControl::feed(const std::string& port, const std::string& bytes) {
    return commandOk("feed " + port + " " + hexOf(bytes), 15000);
}

std::string SimControl::received(const std::string& port) {
    std::string text;
    readWholeFile(rxFile(port), &text);
    return text;
}

bool SimControl::clearReceived(const std::string& port) { return commandOk("clear-rx " + port); }

bool SimControl::waitForReceived(const std::string& port, const std::string& needle, unsigned timeoutMs) {
    DWORD begin = GetTickCount();
    for (;;) {
        if (received(port).find(needle) != std::string::npos) return true;
        if (GetTickCount() - begin > timeoutMs) return false;
        Sleep(10);
    }
}

bool SimControl::waitForReceivedBytes(const std::string& port, std::size_t count, unsigned timeoutMs) {
    DWORD begin = GetTickCount();
    for (;;) {
        if (received(port).size() >= count) return true;
        if (GetTickCount() - begin > timeoutMs) return false;
        Sleep(10);
    }
}

std::string SimControl::status(const std::string& port, const std::string& field) {
    std::string answer = " " + command("status " + port);
    std::string key = " " + field + "=";
    std::size_t at = answer.find(key);
    if (at == std::string::npos) return std::string();
    at += key.size();
    return answer.substr(at, answer.find(' ', at) - at);
}
