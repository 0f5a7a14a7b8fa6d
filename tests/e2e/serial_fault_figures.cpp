// Figures, not a test: orbisk-desktop.exe on the test bed with a receiver that vanishes and
// one that holds its input. Prints the CPU ticks (1/100 s) the program's process used over
// 5 s, read from /proc as the machine sees it, and how long Close GPS and Exit take with a
// command's write held. Built with the end-to-end tests, run by hand:
//   tools/testbed.sh run build/windows/wineprefix build/windows/tests/e2e/serial-fault-figures.exe
// ORBISK_FIGURES_EXE (a Windows path) names another orbisk-desktop.exe, for example an older
// build copied aside; keep its file name, which the bed's window settings are keyed on.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/e2e/program_driver.h"
#include "tests/support/win/sim_control.h"

namespace {

using driver::Program;

constexpr int kPortList = 10119;
constexpr int kLogList = 10124;
constexpr int kExitCommand = 105;

std::string programPath() {
    const char* other = std::getenv("ORBISK_FIGURES_EXE");
    return other && *other ? other : ORBISK_DESKTOP_EXE;
}

struct Screen {
    HWND frame = nullptr;
    HWND setup = nullptr;
    HWND button(const char* caption) const { return driver::childWithText(setup, "Button", caption); }
};

// utime + stime of the program's Unix process, found by its command line.
long processTicks() {
    std::string pattern = programPath();
    for (char& c : pattern)
        if (c == '\\' || c == '/' || c == ':') c = '.';
    const std::string out = SimControl::bedFolder() + "\\figures-ticks.txt";
    std::string unixOut = out.substr(2);
    for (char& c : unixOut)
        if (c == '\\') c = '/';
    const std::string command = "p=$(pgrep -f '" + pattern + "' | head -1); awk '{print $14+$15}' /proc/$p/stat > " + unixOut;
    if (!driver::runUnix(command, SimControl::bedFolder())) return -1;
    HANDLE h = CreateFileA(out.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    char text[32] = {};
    DWORD n = 0;
    ReadFile(h, text, sizeof text - 1, &n, nullptr);
    CloseHandle(h);
    return std::atol(text);
}

long ticksOver5s() {
    const long before = processTicks();
    winui::pumpDroppingQuitFor(5000);
    return processTicks() - before;
}

Screen launch(Program& program) {
    Screen s;
    EXPECT_TRUE(program.start(programPath()));
    s.frame = program.waitForTopWindow("OrbiskClass");
    s.setup = driver::childWithText(s.frame, "GpsSetupWndClass", nullptr);
    EXPECT_TRUE(driver::responsive(s.frame, 5000));
    return s;
}

bool openCom3(const Screen& s) {
    SendMessageA(driver::childWithId(s.setup, kPortList), CB_SETCURSEL, 2, 0);
    driver::click(s.button("Open GPS"));
    return winui::pumpDroppingQuit([&] { return s.button("Close GPS") != nullptr; }, 10000) &&
           winui::pumpDroppingQuit(
               [&] { return driver::listLines(driver::childWithId(s.setup, kLogList)).size() > 8; },
               10000);
}

// From the click to the window answering with the port closed.
double closeMs(const Screen& s) {
    const double begin = driver::nowMs();
    driver::click(s.button("Close GPS"));
    winui::pumpDroppingQuit([&] { return s.button("Open GPS") != nullptr; }, 20000);
    driver::responsive(s.frame, 10000);
    return driver::nowMs() - begin;
}

double exitMs(Program& program, const Screen& s) {
    const double begin = driver::nowMs();
    driver::menuCommand(s.frame, kExitCommand);
    DWORD code = 0;
    program.waitForExit(20000, &code);
    return driver::nowMs() - begin;
}

void heldHotStart(const Screen& s) {
    ASSERT_TRUE(SimControl::commandOk("hold COM3"));
    driver::click(s.button("Hot Start"));
    winui::pumpDroppingQuitFor(500);
}

}  // namespace

TEST(SerialFaultFigures, UnpluggedReceiverAndHeldWrites) {
    SKIP_WITHOUT_BED();
    std::printf("program: %s\n", programPath().c_str());
    ASSERT_TRUE(SimControl::reset());
    ASSERT_TRUE(SimControl::commandOk("port COM3 scenario rate=4800"));
    {
        Program program;
        const Screen s = launch(program);
        ASSERT_TRUE(openCom3(s));
        std::printf("receiver talking at 4800 bit/s: %ld ticks in 5 s\n", ticksOver5s());
        ASSERT_TRUE(SimControl::commandOk("vanish COM3"));
        winui::pumpDroppingQuitFor(1000);
        std::printf("receiver vanished: %ld ticks in 5 s\n", ticksOver5s());
        driver::click(s.button("Hot Start"));
        winui::pumpDroppingQuitFor(500);
        std::printf("receiver vanished, Hot Start retrying: %ld ticks in 5 s\n", ticksOver5s());
        std::printf("Close GPS with the receiver vanished: %.0f ms\n", closeMs(s));
        ASSERT_TRUE(SimControl::commandOk("port COM3 scenario rate=4800"));
        ASSERT_TRUE(openCom3(s));
        std::printf("Close GPS, receiver back: %.0f ms\n", closeMs(s));
        std::printf("Exit: %.0f ms\n", exitMs(program, s));
    }
    for (int round = 1; round <= 3; ++round) {
        Program program;
        const Screen s = launch(program);
        ASSERT_TRUE(openCom3(s));
        heldHotStart(s);
        std::printf("round %d: Close GPS with a held write: %.0f ms\n", round, closeMs(s));
        ASSERT_TRUE(SimControl::commandOk("release COM3"));
        winui::pumpDroppingQuitFor(5000);  // whatever was left of the held write ends
        ASSERT_TRUE(openCom3(s));
        heldHotStart(s);
        std::printf("round %d: Exit with a held write: %.0f ms\n", round, exitMs(program, s));
        ASSERT_TRUE(SimControl::commandOk("release COM3"));
    }
}
