// orbisk-desktop.exe end to end: the real program runs under Wine on the test bed, its COM
// ports served by the receiver simulator, and this test drives it from outside as a user
// would, checking what the simulator received and what the screen shows.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "display/win/status_renderer.h"
#include "nmea/gps_fix.h"
#include "nmea/nmea_decoder.h"
#include "tests/display/png_file.h"
#include "tests/display/win/gdi_pixels.h"
#include "tests/e2e/program_driver.h"
#include "tests/support/captures.h"
#include "tests/support/win/sim_control.h"
#include "tools/gpssim/scenario.h"

namespace {

using driver::Program;

const char* const kExe = ORBISK_DESKTOP_EXE;
constexpr std::uint32_t kSeed = 7;

// The control ids of the desktop setup panel and the scan dialog.
constexpr int kPortList = 10119;
constexpr int kBaudList = 10120;
constexpr int kLogList = 10124;
constexpr int kScanList = 131;
constexpr int kAboutCommand = 104;
constexpr int kExitCommand = 105;

const char* const kHotStartBytes = "\r\n$PSRF104,0,0,0,96000,237759,922,12,1*2B\r\n";

std::int64_t unixNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::string isoUtc(std::int64_t utc) {
    const gpssim::CivilTime t = gpssim::civilFromUnix(utc);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return text;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

// Entries logged after the last `marker` (the log keeps about 100 entries).
std::size_t entriesAfter(const std::vector<std::string>& lines, const std::string& marker) {
    for (std::size_t i = lines.size(); i > 0; --i)
        if (lines[i - 1] == marker) return lines.size() - i;
    return 0;
}

// The program's windows, found as a user sees them.
struct Screen {
    HWND frame = nullptr;
    HWND setup = nullptr;
    HWND status = nullptr;
    HWND button(const char* caption) const { return driver::childWithText(setup, "Button", caption); }
    HWND portList() const { return driver::childWithId(setup, kPortList); }
    HWND baudList() const { return driver::childWithId(setup, kBaudList); }
    HWND log() const { return driver::childWithId(setup, kLogList); }
};

// What the status view must look like for the scenario at one second: the cycles up to it
// decoded as the program decodes them, drawn over the same picture in a window of the panel's
// size.
class ExpectedView {
public:
    ExpectedView(int width, int height) : width(width), height(height) {
        window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                                 GetModuleHandle(nullptr), nullptr);
        renderer.attach(GetModuleHandle(nullptr), window);
    }
    ~ExpectedView() {
        renderer.detach();
        DestroyWindow(window);
    }
    ExpectedView(const ExpectedView&) = delete;
    ExpectedView& operator=(const ExpectedView&) = delete;

    // The fix after the cycles of the seconds up to `utc`.
    static GpsFix fixAt(const gpssim::Scenario& scenario, std::int64_t utc) {
        NmeaDecoder decoder;
        GpsFix fix{};
        for (std::int64_t t = utc - 3; t <= utc; ++t) {
            char cycle[gpssim::kMaxCycleBytes];
            const std::size_t n = scenario.composeCycle(t, cycle, sizeof cycle);
            // The serial reader cuts lines at the carriage return.
            std::size_t begin = 0;
            for (std::size_t i = 0; i < n; ++i) {
                if (cycle[i] != '\r' && cycle[i] != '\n') continue;
                if (i > begin && cycle[begin] == '$')
                    decoder.decode(cycle + begin, static_cast<int>(i - begin + 1), &fix);
                begin = i + 1;
            }
        }
        return fix;
    }

    Pixels draw(const GpsFix* fix) {
        renderer.setPortOpen(fix ? 1 : 0);
        renderer.setFix(fix);
        renderer.render();
        HDC screen = GetDC(nullptr);
        Surface surface(screen, width, height);
        ReleaseDC(nullptr, screen);
        renderer.present(surface.dc());
        return surface.read();
    }

private:
    int width, height;
    HWND window = nullptr;
    StatusRenderer renderer;
};

class DesktopEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_BED();
        ASSERT_TRUE(SimControl::reset());
        // No window manager runs on the test display: Wine is told to manage the program's
        // windows itself (it then also draws their captions), or it would wait for one on
        // every hide.
        HKEY key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER,
                                  "Software\\Wine\\AppDefaults\\orbisk-desktop.exe\\X11 Driver", 0,
                                  nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
        RegCloseKey(key);
    }

    // Every port but `port` fails to open, so a scan does not wait on silent ones.
    static void onlyReceiverOn(const std::string& port, const std::string& settings) {
        for (int n = 1; n <= 11; ++n) {
            const std::string name = "COM" + std::to_string(n);
            if (name == port) continue;
            ASSERT_TRUE(SimControl::commandOk("port " + name + " absent"));
        }
        ASSERT_TRUE(SimControl::commandOk("port " + port + " " + settings));
    }

    Screen launch(Program& program) {
        Screen s;
        EXPECT_TRUE(program.start(kExe));
        s.frame = program.waitForTopWindow("OrbiskClass");
        EXPECT_NE(s.frame, nullptr);
        if (!s.frame) return s;
        s.setup = driver::childWithText(s.frame, "GpsSetupWndClass", nullptr);
        s.status = driver::childWithText(s.frame, "GpsStausWndClass", nullptr);
        EXPECT_NE(s.setup, nullptr);
        EXPECT_NE(s.status, nullptr);
        // Ready for input once its first messages are served.
        EXPECT_TRUE(driver::responsive(s.frame, 5000));
        return s;
    }

    static void exitByMenu(Program& program, const Screen& s) {
        driver::menuCommand(s.frame, kExitCommand);
        DWORD code = 1234;
        ASSERT_TRUE(program.waitForExit(10000, &code));
        EXPECT_EQ(code, 0u);
    }

    // Waits until the screen under the status panel equals the view of one of the last
    // seconds' fixes of `scenario`; `shown` is the last screen, `utc` the matched second.
    static bool showsScenario(const Screen& s, const gpssim::Scenario& scenario,
                              ExpectedView& expected, int width, int height, Pixels& shown,
                              std::int64_t& utc) {
        return winui::pumpDroppingQuit(
            [&] {
                shown = driver::clientPixels(s.status, width, height);
                const std::int64_t now = unixNow();
                for (std::int64_t t = now + 2; t >= now - 5; --t) {
                    GpsFix fix = ExpectedView::fixAt(scenario, t);
                    if (expected.draw(&fix) == shown) {
                        utc = t;
                        return true;
                    }
                }
                return false;
            },
            15000);
    }

    static bool openReceiver(const Screen& s) {
        driver::click(s.button("Open GPS"));
        return winui::pumpDroppingQuit([&] { return s.button("Close GPS") != nullptr; }, 10000);
    }
};

TEST_F(DesktopEndToEnd, ScanOpenWatchHotStartCloseAndExit) {
    // The receiver has had its fix for two minutes, and its clock is the wall clock.
    const std::int64_t now = unixNow();
    const std::int64_t start = now - 120;
    onlyReceiverOn("COM3", "scenario rate=4800 seed=" + std::to_string(kSeed) + " start=" +
                               isoUtc(start) + " clock=" + isoUtc(now));
    gpssim::Scenario scenario(kSeed, start);

    Program program;
    const Screen s = launch(program);
    ASSERT_NE(s.status, nullptr);

    // The fixed window: 500 x 360, caption, system menu and minimize box, nothing to resize
    // or maximize it with, and the two panels at their places.
    const LONG style = GetWindowLongA(s.frame, GWL_STYLE);
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_EQ(driver::textOf(s.frame), "Orbisk");
    RECT outer;
    GetWindowRect(s.frame, &outer);
    EXPECT_EQ(outer.right - outer.left, 500);
    EXPECT_EQ(outer.bottom - outer.top, 360);
    RECT client;
    GetClientRect(s.frame, &client);
    const RECT setupRect = driver::rectInParent(s.setup);
    const RECT statusRect = driver::rectInParent(s.status);
    EXPECT_EQ(setupRect.left, 1);
    EXPECT_EQ(setupRect.right, 241);
    EXPECT_EQ(setupRect.top, 0);
    EXPECT_EQ(setupRect.bottom, client.bottom);
    EXPECT_EQ(statusRect.left, 245);
    EXPECT_EQ(statusRect.right, 485);
    EXPECT_EQ(statusRect.top, 15);
    EXPECT_EQ(statusRect.bottom, client.bottom);
    const int viewWidth = statusRect.right - statusRect.left;
    const int viewHeight = statusRect.bottom - statusRect.top;
    const int threadsIdle = program.threads();

    // Scan: the receiver is found on COM3 and selected.
    EXPECT_EQ(driver::comboSelection(s.portList()), "COM1:");
    driver::click(s.button("Scan..."));
    HWND scan = program.waitForTopWindow("#32770", "GPS Scanning");
    ASSERT_NE(scan, nullptr);
    HWND scanList = driver::childWithId(scan, kScanList);
    ASSERT_NE(scanList, nullptr);
    ASSERT_TRUE(winui::pumpDroppingQuit(
        [&] { return contains(driver::listLines(scanList), "Scan completed."); }, 30000));
    const std::vector<std::string> scanLines = driver::listLines(scanList);
    ASSERT_EQ(scanLines.size(), 11u);
    EXPECT_EQ(scanLines[0], "Scan COM1...(Open failed)");
    EXPECT_EQ(scanLines[1], "Scan COM2...(Open failed)");
    EXPECT_EQ(scanLines[2], "Scan COM3...Found GPS!");
    EXPECT_EQ(scanLines[3], "Scan COM4...(Open failed)");
    driver::click(driver::childWithId(scan, IDOK));
    ASSERT_TRUE(winui::pumpDroppingQuit([&] { return !IsWindow(scan); }));
    EXPECT_EQ(driver::comboSelection(s.portList()), "COM3:");
    EXPECT_EQ(driver::comboSelection(s.baudList()), "4800");

    // Open GPS: the program opens COM3 at 4800 bit/s and starts its reader.
    const Pixels closedView = driver::clientPixels(s.status, viewWidth, viewHeight);
    ASSERT_TRUE(openReceiver(s));
    EXPECT_TRUE(contains(driver::listLines(s.log()), "GPS Open..."));
    EXPECT_EQ(SimControl::status("COM3", "open"), "1");
    EXPECT_EQ(SimControl::status("COM3", "line"), "4800");
    EXPECT_TRUE(winui::pumpDroppingQuit([&] { return program.threads() == threadsIdle + 1; }, 5000))
        << program.threads() << " threads, " << threadsIdle << " before the open";

    // Within a few seconds the view shows the scenario's date, time, position and sky: the
    // screen under the status panel equals the view of one of the last seconds' fixes.
    ExpectedView expected(viewWidth, viewHeight);
    Pixels shown;
    std::int64_t shownUtc = 0;
    const bool matched = showsScenario(s, scenario, expected, viewWidth, viewHeight, shown, shownUtc);
    writePng(ORBISK_TEST_OUTPUT_DIR "/desktop-status-view.png", shown.width, shown.height,
             shown.values);
    if (!matched) {
        // Where the last screen differs from the nearest second's view.
        const std::int64_t now = unixNow();
        for (std::int64_t t = now + 1; t >= now - 4; --t) {
            GpsFix fix = ExpectedView::fixAt(scenario, t);
            const Pixels view = expected.draw(&fix);
            const Box d = differences(view, shown, 0, 0, view.width, view.height);
            std::printf("second %lld: %d pixels differ in (%d,%d)-(%d,%d)\n",
                        static_cast<long long>(t - now), d.count, d.left, d.top, d.right, d.bottom);
            if (t == now - 1)
                writePng(ORBISK_TEST_OUTPUT_DIR "/desktop-status-expected.png", view.width,
                         view.height, view.values);
        }
    }
    ASSERT_TRUE(matched) << "the status view never matched the scenario (last screen in "
                         << ORBISK_TEST_OUTPUT_DIR "/desktop-status-view.png)";
    {
        const GpsFix fix = ExpectedView::fixAt(scenario, shownUtc);
        const gpssim::ReceiverState state = scenario.stateAt(shownUtc);
        // What was matched is really the scenario's: its fix, its place and its sky.
        EXPECT_EQ(fix.status, 'A');
        EXPECT_EQ(fix.satellitesInView, state.inView);
        EXPECT_NEAR(fix.latDeg + fix.latMin / 60.0 + fix.latSec / 3600.0, state.latitude, 1e-4);
        EXPECT_NEAR(fix.lonDeg + fix.lonMin / 60.0 + fix.lonSec / 3600.0, state.longitude, 1e-4);
        EXPECT_FALSE(expected.draw(&fix) == closedView);
    }
    // The whole frame, for the record (and the README).
    {
        RECT frameRect;
        GetWindowRect(s.frame, &frameRect);
        HDC screen = GetDC(nullptr);
        Surface surface(screen, frameRect.right - frameRect.left, frameRect.bottom - frameRect.top);
        BitBlt(surface.dc(), 0, 0, frameRect.right - frameRect.left,
               frameRect.bottom - frameRect.top, screen, frameRect.left, frameRect.top, SRCCOPY);
        ReleaseDC(nullptr, screen);
        const Pixels frame = surface.read();
        writePng(ORBISK_TEST_OUTPUT_DIR "/desktop.png", frame.width, frame.height, frame.values);
    }

    // Hot Start: the receiver gets the command's 43 bytes, and the log says it was written.
    ASSERT_TRUE(SimControl::clearReceived("COM3"));
    driver::click(s.button("Hot Start"));
    ASSERT_TRUE(SimControl::waitForReceivedBytes("COM3", 43, 5000));
    winui::pumpDroppingQuitFor(300);
    EXPECT_EQ(SimControl::received("COM3"), kHotStartBytes);
    EXPECT_TRUE(winui::pumpDroppingQuit(
        [&] { return contains(driver::listLines(s.log()), "           ...Done"); }, 5000));
    EXPECT_TRUE(contains(driver::listLines(s.log()), "$PSRF104,0,0,0,96000,237759,922,12,1*"));

    // Close GPS: the port is let go, the reader and the writer have ended, and the view is
    // the bare picture again.
    driver::click(s.button("Close GPS"));
    ASSERT_TRUE(winui::pumpDroppingQuit([&] { return s.button("Open GPS") != nullptr; }, 10000));
    EXPECT_TRUE(contains(driver::listLines(s.log()), "GPS Close.."));
    EXPECT_TRUE(
        winui::pumpDroppingQuit([&] { return SimControl::status("COM3", "open") == "0"; }, 5000));
    EXPECT_TRUE(winui::pumpDroppingQuit([&] { return program.threads() == threadsIdle; }, 5000))
        << program.threads() << " threads, " << threadsIdle << " before the open";
    InvalidateRect(s.status, nullptr, FALSE);
    winui::pumpDroppingQuitFor(300);
    EXPECT_TRUE(driver::clientPixels(s.status, viewWidth, viewHeight) == expected.draw(nullptr));

    // File, Exit.
    exitByMenu(program, s);
}

// A receiver on COM10, a number desktop Windows opens only by its device name ("\\.\COM10"):
// the scan finds it, the port list shows "COM10:", and Open GPS shows its fixes.
TEST_F(DesktopEndToEnd, AReceiverOnCom10IsFoundAndShown) {
    const std::int64_t now = unixNow();
    const std::int64_t start = now - 120;
    onlyReceiverOn("COM10", "scenario rate=4800 seed=" + std::to_string(kSeed) + " start=" +
                                isoUtc(start) + " clock=" + isoUtc(now));
    gpssim::Scenario scenario(kSeed, start);
    Program program;
    const Screen s = launch(program);
    ASSERT_NE(s.status, nullptr);

    driver::click(s.button("Scan..."));
    HWND scan = program.waitForTopWindow("#32770", "GPS Scanning");
    ASSERT_NE(scan, nullptr);
    HWND scanList = driver::childWithId(scan, kScanList);
    ASSERT_TRUE(winui::pumpDroppingQuit(
        [&] { return contains(driver::listLines(scanList), "Scan completed."); }, 30000));
    const std::vector<std::string> scanLines = driver::listLines(scanList);
    ASSERT_EQ(scanLines.size(), 11u);
    EXPECT_EQ(scanLines[8], "Scan COM9...(Open failed)");
    EXPECT_EQ(scanLines[9], "Scan COM10...Found GPS!");
    driver::click(driver::childWithId(scan, IDOK));
    ASSERT_TRUE(winui::pumpDroppingQuit([&] { return !IsWindow(scan); }));
    EXPECT_EQ(driver::comboSelection(s.portList()), "COM10:");

    ASSERT_TRUE(openReceiver(s));
    EXPECT_EQ(SimControl::status("COM10", "open"), "1");
    const RECT statusRect = driver::rectInParent(s.status);
    const int width = statusRect.right - statusRect.left;
    const int height = statusRect.bottom - statusRect.top;
    ExpectedView expected(width, height);
    Pixels shown;
    std::int64_t shownUtc = 0;
    EXPECT_TRUE(showsScenario(s, scenario, expected, width, height, shown, shownUtc))
        << "the status view never showed the receiver on COM10";
    exitByMenu(program, s);
}

TEST_F(DesktopEndToEnd, ASecondCopyBringsTheFirstForwardAndEndsWithZero) {
    Program first;
    const Screen s = launch(first);
    ASSERT_NE(s.frame, nullptr);

    // Something else is in front: a window of this test.
    HWND other = CreateWindowExA(0, "STATIC", "in front", WS_POPUP | WS_VISIBLE | WS_BORDER, 100, 100,
                                 200, 100, nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(driver::bringToFront(other));

    Program second;
    ASSERT_TRUE(second.start(kExe));
    DWORD code = 1234;
    const double begin = driver::nowMs();
    ASSERT_TRUE(second.waitForExit(10000, &code));
    std::printf("the second copy ended after %.0f ms\n", driver::nowMs() - begin);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(second.topWindow("OrbiskClass"), nullptr);
    EXPECT_TRUE(winui::pumpDroppingQuit([&] { return GetForegroundWindow() == s.frame; }, 5000));
    EXPECT_TRUE(first.running());
    DestroyWindow(other);

    exitByMenu(first, s);
}

// Copies started at the same moment, none of which can find another's frame yet: one makes
// its frame and is in front, the others end with exit code 0 and show nothing.
TEST_F(DesktopEndToEnd, FiveCopiesStartedAtOnceLeaveOneFrame) {
    constexpr int kCopies = 5;
    Program copies[kCopies];
    for (Program& copy : copies) ASSERT_TRUE(copy.startHeld(kExe));
    for (Program& copy : copies) copy.release();

    const auto stillRunning = [&] {
        int n = 0;
        for (const Program& copy : copies) n += copy.running() ? 1 : 0;
        return n;
    };
    // Within seconds only the first may still run.
    winui::pumpDroppingQuit([&] { return stillRunning() <= 1; }, 20000);
    int frames = 0;
    Program* first = nullptr;
    for (Program& copy : copies) {
        if (HWND frame = copy.topWindow("OrbiskClass")) {
            ++frames;
            if (IsWindowVisible(frame)) first = &copy;
        }
    }
    std::printf("%d of %d copies started at once left a frame\n", frames, kCopies);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(stillRunning(), 1);
    for (Program& copy : copies) {
        if (&copy == first) continue;
        DWORD code = 1234;
        EXPECT_TRUE(copy.waitForExit(1000, &code));
        EXPECT_EQ(code, 0u);
    }
    ASSERT_NE(first, nullptr);
    Screen s;
    s.frame = first->topWindow("OrbiskClass");
    EXPECT_TRUE(winui::pumpDroppingQuit([&] { return GetForegroundWindow() == s.frame; }, 5000));
    exitByMenu(*first, s);
}

TEST_F(DesktopEndToEnd, AltQuestionMarkAndAltSlashOpenTheAboutBox) {
    ASSERT_TRUE(SimControl::commandOk("port COM1 silent"));
    Program program;
    const Screen s = launch(program);
    ASSERT_NE(s.frame, nullptr);

    // The keystrokes go to whichever control has the focus: here the button just clicked.
    ASSERT_TRUE(driver::bringToFront(s.frame));
    ASSERT_TRUE(openReceiver(s));

    struct Chord {
        const char* name;
        std::vector<WORD> keys;
    } chords[] = {
        {"Alt+?", {VK_MENU, VK_SHIFT, VK_OEM_2}},  // "?" is Shift and "/" on the test keyboard
        {"Alt+/", {VK_MENU, VK_OEM_2}},
    };
    for (const Chord& chord : chords) {
        SCOPED_TRACE(chord.name);
        ASSERT_TRUE(driver::bringToFront(s.frame));
        driver::pressChord(chord.keys);
        HWND about = program.waitForTopWindow("#32770", "About", 10000);
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(GetWindow(about, GW_OWNER), s.frame);
        driver::click(driver::childWithId(about, IDOK));
        ASSERT_TRUE(winui::pumpDroppingQuit([&] { return !IsWindow(about); }));
    }
    // The menu command opens the same box.
    driver::menuCommand(s.frame, kAboutCommand);
    HWND about = program.waitForTopWindow("#32770", "About", 10000);
    ASSERT_NE(about, nullptr);
    driver::click(driver::childWithId(about, IDOK));
    ASSERT_TRUE(winui::pumpDroppingQuit([&] { return !IsWindow(about); }));

    exitByMenu(program, s);
}

// Exit while the receiver streams at 115200 bit/s, optionally with a command under way whose
// write cannot complete: the receiver's side holds the program's output (as a receiver that
// takes no input would), while the stream keeps coming. Returns the milliseconds from the menu
// command to the end of the process.
double exitWhileStreaming(Program& program, const Screen& s, bool commandUnderWay) {
    SendMessageA(s.portList(), CB_SETCURSEL, 2, 0);  // COM3:
    SendMessageA(s.baudList(), CB_SETCURSEL, 8, 0);  // 115200
    driver::click(s.button("Open GPS"));
    EXPECT_TRUE(winui::pumpDroppingQuit([&] { return s.button("Close GPS") != nullptr; }, 10000));
    EXPECT_EQ(SimControl::status("COM3", "line"), "115200");
    EXPECT_TRUE(
        winui::pumpDroppingQuit([&] { return driver::listLines(s.log()).size() > 50; }, 10000));

    // The pty outlives the test: its output must flow again whatever happens here.
    struct Release {
        bool held;
        ~Release() {
            if (held) {
                EXPECT_TRUE(SimControl::commandOk("release COM3"));
            }
        }
    } release{false};
    if (commandUnderWay) {
        release.held = SimControl::commandOk("hold COM3");
        EXPECT_TRUE(release.held);
        EXPECT_TRUE(SimControl::clearReceived("COM3"));
        driver::click(s.button("Hot Start"));
        EXPECT_TRUE(winui::pumpDroppingQuit([&] {
            return contains(driver::listLines(s.log()), "$PSRF104,0,0,0,96000,237759,922,12,1*");
        }));
        winui::pumpDroppingQuitFor(500);
        EXPECT_FALSE(contains(driver::listLines(s.log()), "           ...Done"));
        EXPECT_EQ(SimControl::received("COM3"), "") << "the command got through";
    }

    const double begin = driver::nowMs();
    driver::menuCommand(s.frame, kExitCommand);
    DWORD code = 1234;
    const bool ended = program.waitForExit(20000, &code);
    const double took = driver::nowMs() - begin;
    EXPECT_TRUE(ended);
    EXPECT_EQ(code, 0u);
    return took;
}

TEST_F(DesktopEndToEnd, ExitWhileStreamingFastEndsPromptly) {
    onlyReceiverOn("COM3", "scenario rate=115200 fast");
    {
        Program program;
        const Screen s = launch(program);
        ASSERT_NE(s.status, nullptr);
        const double took = exitWhileStreaming(program, s, false);
        std::printf("exit while streaming at 115200 bit/s: %.0f ms\n", took);
        EXPECT_LT(took, 3000.0);  // one second is the aim; the bound only catches a hang
    }
    {
        Program program;
        const Screen s = launch(program);
        ASSERT_NE(s.status, nullptr);
        const double took = exitWhileStreaming(program, s, true);
        std::printf("exit while streaming at 115200 bit/s with a command's write held: %.0f ms\n",
                    took);
        // The held write would end only at its time-out (100 ms, and 100 ms per byte: 4.4 s
        // for 43 bytes); exit must not wait for it (the bound is far above the aim, and far
        // below what waiting for the write costs).
        EXPECT_LT(took, 1500.0);
    }
}

// Close GPS while the receiver holds its input and a command's write waits on it: the window
// closes the port at once and answers again, and no "...Done" is logged for the bytes that
// never left.
TEST_F(DesktopEndToEnd, CloseGpsWithAHeldWriteEndsPromptly) {
    onlyReceiverOn("COM3", "scenario rate=4800");
    Program program;
    const Screen s = launch(program);
    ASSERT_NE(s.status, nullptr);
    SendMessageA(s.portList(), CB_SETCURSEL, 2, 0);  // COM3:
    ASSERT_TRUE(openReceiver(s));
    const int threadsOpen = program.threads();
    ASSERT_TRUE(SimControl::commandOk("hold COM3"));
    driver::click(s.button("Hot Start"));
    ASSERT_TRUE(winui::pumpDroppingQuit([&] {
        return contains(driver::listLines(s.log()), "$PSRF104,0,0,0,96000,237759,922,12,1*");
    }));
    winui::pumpDroppingQuitFor(500);

    const double begin = driver::nowMs();
    driver::click(s.button("Close GPS"));
    ASSERT_TRUE(winui::pumpDroppingQuit([&] { return s.button("Open GPS") != nullptr; }, 10000));
    EXPECT_TRUE(driver::responsive(s.frame, 5000));
    const double took = driver::nowMs() - begin;
    std::printf("Close GPS with a command's write held: %.0f ms\n", took);
    EXPECT_LT(took, 2000.0) << "the close waited for the held write";
    EXPECT_TRUE(contains(driver::listLines(s.log()), "GPS Close.."));

    // The line flows again: whatever the write does then, it is not reported as written.
    ASSERT_TRUE(SimControl::commandOk("release COM3"));
    EXPECT_TRUE(winui::pumpDroppingQuit([&] { return program.threads() < threadsOpen; }, 8000));
    winui::pumpDroppingQuitFor(500);
    EXPECT_FALSE(contains(driver::listLines(s.log()), "           ...Done"));
    exitByMenu(program, s);
}

// Real receivers far from Taiwan, replayed at their line's pace: the grid has no place for
// their fixes, but the status view shows what they report, a new picture every second.
TEST_F(DesktopEndToEnd, TheViewFollowsRealReceiversOutsideTheGrid) {
    SKIP_WITHOUT_CAPTURES();
    // 57.2N 2.1W (Aberdeen) and 50N 104W (Saskatchewan): both give a negative easting.
    for (const char* capture : {"nd-1005.log", "gps-360.log"}) {
        SCOPED_TRACE(capture);
        onlyReceiverOn("COM3", "replay:" + captures::folder() + "/" + capture + " rate=4800 paced");
        Program program;
        const Screen s = launch(program);
        ASSERT_NE(s.status, nullptr);
        SendMessageA(s.portList(), CB_SETCURSEL, 2, 0);  // COM3:
        ASSERT_TRUE(openReceiver(s));
        RECT client;
        GetClientRect(s.status, &client);
        // Six seconds of the receiver, looked at every quarter of a second.
        std::vector<Pixels> pictures;
        const double begin = driver::nowMs();
        while (driver::nowMs() - begin < 6000) {
            winui::pumpDroppingQuitFor(250);
            const Pixels now = driver::clientPixels(s.status, client.right, client.bottom);
            if (pictures.empty() || !(pictures.back() == now)) pictures.push_back(now);
        }
        std::printf("%s: %zu different views in 6 s\n", capture, pictures.size());
        EXPECT_GE(pictures.size(), 5u) << "the view stood still while the receiver reported fixes";
        exitByMenu(program, s);
    }
}

// Another program drives the window by sent messages: Open/Close clicks back to back (each
// send may return before its close is over, as the close answers a send early while it waits
// for the reader), then a WM_CLOSE while the receiver closes. The caption, the port and the log
// agree at every step's end, no open runs inside a close, and the program ends with 0.
// ORBISK_SENT_CYCLES sets the number of open/close pairs (default 40).
TEST_F(DesktopEndToEnd, ClicksAndACloseSentByAnotherProgramDuringCloseGps) {
    onlyReceiverOn("COM3", "scenario rate=4800 paced");
    const char* cyclesSetting = std::getenv("ORBISK_SENT_CYCLES");
    const int cycles = cyclesSetting ? std::atoi(cyclesSetting) : 40;
    Program program;
    const Screen s = launch(program);
    ASSERT_NE(s.status, nullptr);
    SendMessageA(s.portList(), CB_SETCURSEL, 2, 0);  // COM3:
    ASSERT_TRUE(openReceiver(s));
    HWND openClose = s.button("Close GPS");
    ASSERT_NE(openClose, nullptr);
    for (int i = 0; i < cycles; ++i) {
        SendMessageA(openClose, BM_CLICK, 0, 0);
        SendMessageA(openClose, BM_CLICK, 0, 0);
    }
    // Clicks that came during a close are taken in turn afterwards: wait until they are done.
    ASSERT_TRUE(driver::responsive(s.frame, 10000));
    winui::pumpDroppingQuitFor(1500);
    EXPECT_EQ(program.topWindow("#32770", "Orbisk"), nullptr) << "an open failed inside a close";
    EXPECT_EQ(driver::textOf(openClose), "Close GPS");
    EXPECT_EQ(SimControl::status("COM3", "open"), "1");
    const std::vector<std::string> log = driver::listLines(s.log());
    std::string lastEntry;
    for (const std::string& line : log)
        if (line == "GPS Open..." || line == "GPS Close..") lastEntry = line;
    EXPECT_EQ(lastEntry, "GPS Open...");

    // A WM_CLOSE sent while Close GPS runs: the frame ends after the close, not inside it.
    HWND frame = s.frame;
    std::thread closer([frame] {
        Sleep(20);
        SendMessageA(frame, WM_CLOSE, 0, 0);
    });
    SendMessageA(openClose, BM_CLICK, 0, 0);
    closer.join();
    DWORD code = 1234;
    ASSERT_TRUE(program.waitForExit(10000, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(SimControl::status("COM3", "open"), "0");
}

TEST_F(DesktopEndToEnd, TheReceiverVanishesAndComesBack) {
    onlyReceiverOn("COM3", "scenario rate=4800");
    Program program;
    const Screen s = launch(program);
    ASSERT_NE(s.status, nullptr);
    SendMessageA(s.portList(), CB_SETCURSEL, 2, 0);  // COM3:
    ASSERT_TRUE(openReceiver(s));
    ASSERT_TRUE(
        winui::pumpDroppingQuit([&] { return driver::listLines(s.log()).size() > 8; }, 10000));

    ASSERT_TRUE(SimControl::commandOk("vanish COM3"));
    // The window keeps answering while the device is gone.
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(driver::responsive(s.frame, 1000));
        winui::pumpDroppingQuitFor(200);
    }
    driver::click(s.button("Close GPS"));
    ASSERT_TRUE(winui::pumpDroppingQuit([&] { return s.button("Open GPS") != nullptr; }, 10000));
    EXPECT_TRUE(contains(driver::listLines(s.log()), "GPS Close.."));
    EXPECT_TRUE(driver::responsive(s.frame, 1000));

    // Back again: opening works, and sentences flow.
    ASSERT_TRUE(SimControl::commandOk("port COM3 scenario rate=4800"));
    ASSERT_TRUE(openReceiver(s));
    EXPECT_EQ(SimControl::status("COM3", "open"), "1");
    EXPECT_TRUE(winui::pumpDroppingQuit(
        [&] { return entriesAfter(driver::listLines(s.log()), "GPS Open...") > 8; }, 10000));

    exitByMenu(program, s);
}

}  // namespace
