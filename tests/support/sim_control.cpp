/*
 * Drives the receiver simulator by exchanging files in the bed folder. command() carries every
 * order: it writes the text under a temporary name, renames it to .cmd, then polls for a .done
 * file holding the answer. Bytes the program under test sent take another path: received() reads
 * them straight from the port's recording, and the wait functions poll that. Failed commands are
 * recorded as test failures, while a wait that runs out just returns false.
 */
#include "tests/support/sim_control.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

bool readWholeFile(const std::string& path, std::string* text) {
    // Sharing read, write and delete lets the open succeed while another process still holds the
    // file open.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A failed open leaves the caller's text as it was, so received() reports a missing recording
    // as empty.
    if (h == INVALID_HANDLE_VALUE) return false;
    text->clear();
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) text->append(buffer, n);
    CloseHandle(h);
    return true;
}

bool writeWholeFile(const std::string& path, const std::string& text) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD n = 0;
    // A short write counts as a failure, so the caller writes the whole text again.
    bool ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr) && n == text.size();
    CloseHandle(h);
    return ok;
}

// "COM2:" or "com2" to the file the simulator records that port in ("com2.bin" would name the
// device COM2 itself on Windows).
std::string rxFile(const std::string& port) {
    // "COM2:" and "com2" both end as "from-com2.bin".
    std::string name;
    for (char c : port)
        if (c != ':') name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return SimControl::bedFolder() + "\\rx\\from-" + name + ".bin";
}

std::string hexOf(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    // Bytes are taken as unsigned so that 0xB5 indexes digits 11 and 5, giving "B5"; a signed char
    // would give a negative index.
    for (unsigned char c : bytes) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

}  // namespace

std::string SimControl::bedFolder() {
    const char* bed = std::getenv("ORBISK_BED");
    // A variable that is set but empty counts as unset.
    return bed && *bed ? bed : std::string();
}

std::string SimControl::command(const std::string& line, unsigned timeoutMs) {
    std::string bed = bedFolder();
    if (bed.empty()) {
        ADD_FAILURE() << "no test bed (ORBISK_BED unset) for: " << line;
        return "error no bed";
    }
    // Names sort in the order they were sent: the simulator runs them in name order.
    static unsigned sequence = 0;
    char name[64];
    // Zero padding makes text order equal number order: the third command of process 0x1a4 is
    // "000001a4-00000003". The process id keeps programs that run at the same time apart.
    std::snprintf(name, sizeof name, "%08lx-%08u", GetCurrentProcessId(), ++sequence);
    std::string base = bed + "\\control\\" + name;
    // Under load Wine has been seen to fail one of these file calls once; a command is only
    // lost after repeated failures over about a second.
    DWORD error = 0;
    bool dropped = false;
    for (int attempt = 0; attempt < 50 && !dropped; ++attempt) {
        if (attempt) Sleep(20);
        // The .cmd name appears only once the whole text is written, so no half-written command
        // can be picked up under it. A retry overwrites what an earlier attempt left.
        dropped = writeWholeFile(base + ".tmp", line) &&
                  MoveFileExA((base + ".tmp").c_str(), (base + ".cmd").c_str(),
                              MOVEFILE_REPLACE_EXISTING);
        if (!dropped) error = GetLastError();
    }
    if (!dropped) {
        ADD_FAILURE() << "cannot drop the command file " << base << ".cmd (error " << error << ")";
        return "error cannot write";
    }
    DWORD begin = GetTickCount();
    std::string answer;
    while (!readWholeFile(base + ".done", &answer)) {
        // The unsigned difference stays right when the tick count wraps to zero.
        if (GetTickCount() - begin > timeoutMs) {
            ADD_FAILURE() << "the simulator did not answer within " << timeoutMs << " ms: " << line;
            // Withdraws the command, so that it is not picked up after the test has given up on
            // it.
            DeleteFileA((base + ".cmd").c_str());
            return "error no answer";
        }
        Sleep(5);
    }
    DeleteFileA((base + ".done").c_str());
    return answer;
}

bool SimControl::commandOk(const std::string& line, unsigned timeoutMs) {
    std::string answer = command(line, timeoutMs);
    // Only the first two characters are compared, and an empty answer is a plain mismatch. The
    // "error" texts command() returns on its own failures also land below, adding a second failure
    // that names the line.
    if (answer.compare(0, 2, "ok") == 0) return true;
    ADD_FAILURE() << "simulator: " << line << " -> " << answer;
    return false;
}

// The recordings are cleared only if stopping succeeded.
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
        // The recording is read again from its start each round, so a needle that arrives in
        // pieces is still found. Looking before checking the time gives one look even with a zero
        // time-out.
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
    // The added space lets a field at the very start match, while the space in the key keeps
    // "line" from matching inside "baseline=".
    std::string answer = " " + command("status " + port);
    std::string key = " " + field + "=";
    std::size_t at = answer.find(key);
    if (at == std::string::npos) return std::string();
    at += key.size();
    // With " ok line=4800 x=1" and "line", the value starts at 9 and the next space is at 13,
    // giving "4800". For the last field find() returns npos, and substr() cuts the huge length at
    // the end of the text.
    return answer.substr(at, answer.find(' ', at) - at);
}
