// Run beside tools/demo.sh --device (demo_device_test.sh), whose COM1 is a pseudo-terminal
// standing in for a receiver on the desk: the desktop program the demo started and opened on
// COM1 logs the receiver's sentences and shows its fix; closed, its scan finds the receiver on
// COM1 and on no other port; opened again, the sentences come again; File, Exit ends it with
// exit code 0, which ends the demo.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/program_driver.h"

namespace {

// The desktop setup panel's log list, the scan dialog's list, the frame's File, Exit command.
constexpr int kLogList = 10124;
constexpr int kScanList = 131;
constexpr int kExitCommand = 105;

int rmcLines(HWND log) {
    int n = 0;
    for (const std::string& line : driver::listLines(log)) n += line.rfind("$GPRMC,", 0) == 0;
    return n;
}

// RMC lines logged after the panel's last "GPS Open..." line: what this opening received.
int rmcLinesSinceOpening(HWND log) {
    int n = 0;
    for (const std::string& line : driver::listLines(log)) {
        if (line.rfind("GPS Open", 0) == 0) n = 0;
        n += line.rfind("$GPRMC,", 0) == 0;
    }
    return n;
}

TEST(DemoDevice, TheProgramOpensScansAndShowsTheReceiverOnCom1) {
    HWND frame = nullptr;
    ASSERT_TRUE(winui::pumpDroppingQuit(
        [&] { return (frame = FindWindowA("OrbiskClass", "Orbisk")) != nullptr; }, 60000))
        << "the demo's program has no window";
    HWND setup = driver::childWithText(frame, "GpsSetupWndClass", nullptr);
    HWND status = driver::childWithText(frame, "GpsStausWndClass", nullptr);
    ASSERT_NE(setup, nullptr);
    ASSERT_NE(status, nullptr);
    HWND log = driver::childWithId(setup, kLogList);
    ASSERT_NE(log, nullptr);
    auto button = [&](const char* caption) { return driver::childWithText(setup, "Button", caption); };

    // Opened by the demo: the receiver's sentences in the log, its position in the view (the
    // longitude's box, (160, 70)-(240, 85), holds the text's dark ink).
    ASSERT_TRUE(winui::pumpDroppingQuit([&] { return rmcLines(log) >= 3; }, 30000))
        << "the log shows no RMC of the receiver";
    bool shown = false;
    winui::pumpDroppingQuit(
        [&] {
            const Pixels view = driver::clientPixels(status, 240, 244);
            const Box ink = boxOf(view, 160, 70, 240, 85, [&](int x, int y) { return view.at(x, y) == 0; });
            return shown = ink.count > 20;
        },
        10000);
    EXPECT_TRUE(shown) << "the status view shows no longitude";

    // Closed, the scan finds it on COM1, and on no other port.
    driver::click(button("Close GPS"));
    ASSERT_TRUE(winui::pumpDroppingQuit([&] { return button("Open GPS") != nullptr; }, 10000));
    driver::click(button("Scan..."));
    HWND scan = nullptr;
    ASSERT_TRUE(winui::pumpDroppingQuit(
        [&] { return (scan = FindWindowA("#32770", "GPS Scanning")) != nullptr; }, 10000));
    HWND scanList = driver::childWithId(scan, kScanList);
    ASSERT_NE(scanList, nullptr);
    std::vector<std::string> lines;
    ASSERT_TRUE(winui::pumpDroppingQuit(
        [&] {
            lines = driver::listLines(scanList);
            return !lines.empty() && lines.back() == "Scan completed.";
        },
        60000));
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "Scan COM1...Found GPS!");
    for (int port = 2; port <= 10; ++port)
        EXPECT_EQ(lines[port - 1], "Scan COM" + std::to_string(port) + "...(Open failed)");
    driver::click(driver::childWithId(scan, IDOK));
    ASSERT_TRUE(winui::pumpDroppingQuit([&] { return !IsWindow(scan); }, 10000));

    // Opened again: the sentences come again.
    driver::click(button("Open GPS"));
    EXPECT_TRUE(winui::pumpDroppingQuit([&] { return rmcLinesSinceOpening(log) >= 2; }, 30000))
        << "no new RMC after opening again";

    DWORD processId = 0;
    GetWindowThreadProcessId(frame, &processId);
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, processId);
    ASSERT_NE(process, nullptr);
    driver::menuCommand(frame, kExitCommand);
    EXPECT_TRUE(winui::pumpDroppingQuit([&] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, 15000));
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(process);
}

}  // namespace
