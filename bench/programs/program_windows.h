// A real Orbisk program, started and driven from outside as a user drives it: the port and bit
// rate chosen in its combo boxes, "Open GPS" pressed, on Pocket PC the "GPS Status" tab tapped,
// and its sentence log asked what it holds.
#pragma once

#include <windows.h>

#include <string>

namespace programbench {

// The ids of the controls the bench uses, as each program lays them out.
struct Controls {
    int portList, baudList, log, openButton, exitCommand;
};

class Program {
public:
    Program() = default;
    ~Program();  // a program still running is ended
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Starts it and waits until its frame, with both pages, is up and serves its messages.
    bool start(const std::string& exe);
    // Opens `port` ("COM1:") at `rate` as a user does, and shows the status view.
    bool open(const char* port, const char* rate);
    // The sentence log holds exactly this line.
    bool logHas(const std::string& line) const;
    // Asks it to end by its menu's Exit; false when it has not ended within 15 s.
    bool exit();

    static const Controls& controls();

    HANDLE process = nullptr;
    DWORD pid = 0;
    HWND frame = nullptr, setup = nullptr, status = nullptr, log = nullptr;
};

}  // namespace programbench
