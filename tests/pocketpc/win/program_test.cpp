// The real orbisk-pocket.exe end to end under Wine, on the test bed: the simulator on its COM
// ports, taps and keys as real input, and the program looked at through its windows, its
// sentence log, the screen, and the input it gives the system as other windows see it.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "display/win/status_renderer.h"
#include "nmea/nmea_decoder.h"
#include "tests/display/png_file.h"
#include "tests/pocketpc/win/pocket_ui.h"
#include "tests/support/win/input_watch.h"
#include "tests/support/win/program_resources.h"
#include "tests/support/win/sim_control.h"
#include "tests/support/win/tab_twin.h"

using namespace pocketui;
using winui::pumpCountingQuit;
using winui::pumpCountingQuitFor;
using winui::TabTwin;

namespace {

// The program's controls and places, as a user finds them.
constexpr int kTabsId = 10110;
constexpr int kScanId = 10111, kOpenCloseId = 10112, kPortListId = 10102, kLogId = 10121;
constexpr int kScanListId = 11120;
// The frame's tabs, left to right.
const std::initializer_list<const wchar_t*> kTabTexts = {L"Setup", L"GPS Status"};
constexpr int kScreenWidth = 240, kScreenHeight = 320, kNavigationBar = 26, kMenuBar = 26;

class Program {
public:
    // A program `held` stays before its first instruction until release(): copies started
    // held and then released one after another start at the same moment.
    explicit Program(bool held = false) {
        std::wstring path;
        for (const char* p = ORBISK_POCKET_PROGRAM; *p; ++p)
            path.push_back(*p == '/' ? L'\\' : static_cast<wchar_t>(*p));
        std::wstring commandLine = L"\"" + path + L"\"";
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        started = CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE,
                                 held ? CREATE_SUSPENDED : 0, nullptr, nullptr, &startup, &info) != FALSE;
        if (started && !held) CloseHandle(info.hThread);
        if (started && held) heldThread = info.hThread;
    }
    ~Program() {
        release();
        if (!started) return;
        if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(info.hProcess, 99);
            WaitForSingleObject(info.hProcess, 10000);
        }
        CloseHandle(info.hProcess);
    }
    void release() {
        if (!heldThread) return;
        ResumeThread(heldThread);
        CloseHandle(heldThread);
        heldThread = nullptr;
    }
    bool running() const { return started && WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT; }
    DWORD id() const { return info.dwProcessId; }
    // The frame once it is shown with its pages, or null.
    HWND waitForFrame(DWORD timeoutMs = 30000) {
        HWND frame = nullptr;
        pumpCountingQuit(
            [&] {
                auto frames = topLevelWindows(id(), "OrbiskClass", "Orbisk");
                frame = frames.empty() ? nullptr : frames.front();
                return frame && findDescendant(frame, "GpsStausWndClass") && menuBar();
            },
            timeoutMs);
        return frame;
    }
    HWND menuBar() {
        auto bars = topLevelWindows(id(), "OrbiskCeButtonBar");
        return bars.empty() ? nullptr : bars.front();
    }
    // The exit code, or STILL_ACTIVE when it has not ended within the time.
    DWORD waitForExit(DWORD timeoutMs = 15000) {
        pumpCountingQuit([&] { return WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0; },
                         timeoutMs);
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(info.hProcess, &code);
        return code;
    }
    bool started = false;

private:
    PROCESS_INFORMATION info = {};
    HANDLE heldThread = nullptr;
};

// The program's windows.
struct Screen {
    explicit Screen(HWND frameWindow) : frame(frameWindow) {
        tabs = GetDlgItem(frame, kTabsId);
        setup = findDescendant(tabs, "GpsSetupWndClass");
        status = findDescendant(tabs, "GpsStausWndClass");
        log = GetDlgItem(setup, kLogId);
    }
    HWND control(int id) const { return GetDlgItem(setup, id); }
    bool showsSetup() const { return IsWindowVisible(setup) && !IsWindowVisible(status); }
    bool showsStatus() const { return !IsWindowVisible(setup) && IsWindowVisible(status); }
    HWND frame, tabs, setup, status, log;
};

// As a user would: "Open GPS" tapped once the Setup page is on the screen (a tap before it is
// lost, seen once in a full run), then the "GPS Status" tab.
bool openAndShowTheStatusPage(const Screen& screen) {
    if (!pumpCountingQuit([&] { return screen.showsSetup(); }, 5000)) return false;
    pumpCountingQuitFor(300);
    tapCentre(screen.control(kOpenCloseId));
    if (!pumpCountingQuit([&] { return textOf(screen.control(kOpenCloseId)) == "Close GPS"; }, 10000))
        return false;
    TabTwin(screen.tabs, kTabTexts).tap(1);
    return pumpCountingQuit([&] { return screen.showsStatus(); }, 5000);
}

// Taps the Tools button of the program's menu bar and then item `index` of its pop-up.
bool chooseFromTools(Program& program, int index) {
    HWND bar = program.menuBar();
    if (!bar) return false;
    const RECT b = screenRect(bar);
    HWND popup = nullptr;
    auto popupShown = [&] {
        auto popups = topLevelWindows(program.id(), "#32768");
        popup = popups.empty() ? nullptr : popups.front();
        return popup != nullptr;
    };
    // The button holds the word "Tools" at the bar's left end. On a loaded machine Wine has
    // been seen to lose a synthetic tap now and then, so a tap that opened nothing is given
    // once more.
    bool shown = false;
    for (int tap = 0; tap < 2 && !shown; ++tap) {
        tapAt(b.left + 18, (b.top + b.bottom) / 2);
        shown = pumpCountingQuit(popupShown, 5000);
    }
    if (!shown) return false;
    pumpCountingQuitFor(200);
    const RECT p = screenRect(popup);
    // "About...", a separator, "Exit": the first item at the top, the last at the bottom.
    const int y = index == 0 ? p.top + 10 : p.bottom - 10;
    tapAt(p.left + 30, y);
    return true;
}

HWND waitForDialog(Program& program, const char* title, DWORD timeoutMs = 10000) {
    HWND dialog = nullptr;
    pumpCountingQuit(
        [&] {
            auto dialogs = topLevelWindows(program.id(), "#32770", title);
            dialog = dialogs.empty() ? nullptr : dialogs.front();
            return dialog != nullptr;
        },
        timeoutMs);
    return dialog;
}

HWND childWithText(HWND parent, const char* text) {
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (textOf(c) == text) return c;
    return nullptr;
}

// A window of the test's own, to take the foreground away from the program.
struct Elsewhere {
    Elsewhere() {
        window = CreateWindowExW(0, L"STATIC", L"elsewhere", WS_POPUP | WS_VISIBLE | WS_BORDER, 400,
                                 100, 200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ~Elsewhere() { DestroyWindow(window); }
    bool takeForeground() {
        SetForegroundWindow(window);
        return pumpCountingQuit([&] { return GetForegroundWindow() == window; }, 3000);
    }
    HWND window;
};

std::string outputPath(const char* name) {
    return std::string(ORBISK_TEST_OUTPUT_DIR) + "\\" + name;
}

bool sameRect(const RECT& r, int left, int top, int right, int bottom) {
    return r.left == left && r.top == top && r.right == right && r.bottom == bottom;
}

int countPixels(const Pixels& p, const RECT& area, std::uint32_t rgb) {
    int n = 0;
    for (int y = area.top; y < area.bottom && y < p.height; ++y)
        for (int x = area.left; x < area.right && x < p.width; ++x)
            if (p.at(x, y) == rgb) ++n;
    return n;
}

class PocketProgram : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_BED();
        ASSERT_TRUE(SimControl::reset());
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES};
        InitCommonControlsEx(&controls);
    }
};

}  // namespace

TEST_F(PocketProgram, ScanOpenAndTheTabsDecideWhetherTheStatusPageListens) {
    // A receiver on COM3 with a fix from the start; every other port fails to open, so the
    // scan passes them at once.
    for (int n = 1; n <= 11; ++n) {
        if (n == 3) continue;
        ASSERT_TRUE(SimControl::commandOk("port COM" + std::to_string(n) + " absent"));
    }
    ASSERT_TRUE(SimControl::commandOk(
        "port COM3 scenario rate=4800 start=2026-12-21T08:00:00Z clock=2026-12-21T08:01:00Z"));

    Program program;
    ASSERT_TRUE(program.started);
    HWND frame = program.waitForFrame();
    ASSERT_NE(frame, nullptr);
    Screen screen(frame);
    ASSERT_NE(screen.status, nullptr);
    ASSERT_NE(screen.log, nullptr);

    // The frame beside its menu bar on the device's screen, the tab control 26 shorter than
    // the client area it was made in, the pages h - k - 28 high.
    EXPECT_TRUE(sameRect(screenRect(frame), 0, kNavigationBar, kScreenWidth, kScreenHeight - kMenuBar));
    EXPECT_TRUE(sameRect(screenRect(program.menuBar()), 0, kScreenHeight - kMenuBar, kScreenWidth, kScreenHeight));
    const int h = kScreenHeight - kNavigationBar;
    EXPECT_TRUE(sameRect(screenRect(screen.tabs), -3, kNavigationBar, kScreenWidth, kNavigationBar + h - 26));
    TabTwin twin(screen.tabs, kTabTexts);
    const int k = twin.item(0).bottom - twin.item(0).top;
    for (HWND page : {screen.setup, screen.status})
        EXPECT_TRUE(sameRect(screenRect(page), 0, kNavigationBar, kScreenWidth, kNavigationBar + h - k - 28));

    // After start: the Setup page, the status page hidden.
    EXPECT_TRUE(screen.showsSetup());

    tapCentre(screen.control(kScanId));
    HWND scan = waitForDialog(program, "Dialog");
    ASSERT_NE(scan, nullptr);
    HWND scanList = GetDlgItem(scan, kScanListId);
    ASSERT_TRUE(pumpCountingQuit([&] { return listHas(scanList, "Scan completed!"); }, 60000));
    const std::vector<std::string> lines = listLines(scanList);
    ASSERT_EQ(lines.size(), 12u);
    for (int n = 1; n <= 11; ++n)
        EXPECT_EQ(lines[n - 1], "Scan COM" + std::to_string(n) + (n == 3 ? "...Found GPS!" : "...(Open failed)"));
    HWND done = childWithText(scan, "Done");
    ASSERT_NE(done, nullptr);
    tapCentre(done);
    ASSERT_TRUE(pumpCountingQuit([&] { return !IsWindow(scan); }, 5000));
    EXPECT_EQ(comboSelection(screen.control(kPortListId)), "COM3:");

    winui::InputWatch input;
    ASSERT_TRUE(input.installed());
    tapCentre(screen.control(kOpenCloseId));
    ASSERT_TRUE(pumpCountingQuit([&] { return listLines(screen.log).size() >= 8; }, 15000));
    EXPECT_EQ(listLines(screen.log).front(), "GPS Open...");
    EXPECT_EQ(textOf(screen.control(kOpenCloseId)), "Close GPS");
    // The receiver talks, but the status page is not a listener: nothing counts as activity.
    pumpCountingQuitFor(2000);
    EXPECT_EQ(input.activitySignals(), 0);

    twin.tap(1);
    ASSERT_TRUE(pumpCountingQuit([&] { return screen.showsStatus(); }, 5000));
    // Each update: one silent key-down of virtual key 1, which reaches Win32 as activity
    // alone, a mouse move by nothing; never a key or button event.
    EXPECT_TRUE(pumpCountingQuit([&] { return input.activitySignals() >= 4; }, 10000));
    EXPECT_EQ(input.keyDowns(VK_LBUTTON), 0);
    EXPECT_EQ(input.keyUps(VK_LBUTTON), 0);
    EXPECT_EQ(input.unusual(), 0);
    // The page shows the receiver's data: the date drawn beside its caption, and the used
    // satellites' blue bars in the band.
    pumpCountingQuitFor(500);
    const Pixels shown = clientPixels(screen.status);
    writePng(outputPath("pocket-status-live.png"), shown.width, shown.height, shown.values);
    EXPECT_GT(countPixels(shown, RECT{165, 13, 240, 30}, 0x000000), 20);
    EXPECT_GT(countPixels(shown, RECT{0, 150, 240, 186}, 0x0000C8), 50);
    EXPECT_GT(countPixels(shown, RECT{0, 0, 148, 148}, 0x0000FF), 10);

    twin.tap(0);
    ASSERT_TRUE(pumpCountingQuit([&] { return screen.showsSetup(); }, 5000));
    pumpCountingQuitFor(500);
    const int activityAfterSetup = input.activitySignals();
    const size_t logged = listLines(screen.log).size();
    pumpCountingQuitFor(2500);
    EXPECT_EQ(input.activitySignals(), activityAfterSetup);
    // The receiver stays open across the tabs.
    EXPECT_GT(listLines(screen.log).size(), logged);
    EXPECT_EQ(textOf(screen.control(kOpenCloseId)), "Close GPS");

    // Tools, Exit.
    ASSERT_TRUE(chooseFromTools(program, 2));
    EXPECT_EQ(program.waitForExit(), 0u);
    EXPECT_EQ(SimControl::status("COM3", "open"), "0");
}

TEST_F(PocketProgram, ShowsWhatTheReceiverSaidOnlyOnceDecodedAndCountsEveryUpdate) {
    Program program;
    ASSERT_TRUE(program.started);
    HWND frame = program.waitForFrame();
    ASSERT_NE(frame, nullptr);
    Screen screen(frame);
    ASSERT_TRUE(openAndShowTheStatusPage(screen));
    winui::InputWatch input;
    ASSERT_TRUE(input.installed());

    const std::string gsv = "GPGSV,1,1,03,05,45,090,40,12,30,200,35,24,10,300,20";
    const std::string rmc = "GPRMC,083000.00,A,2502.1234,N,12130.5678,E,10.0,90.0,211226,,,A";
    const std::string gga = "GPGGA,083000.00,2502.1234,N,12130.5678,E,1,08,0.9,57.3,M,15.0,M,,";
    const std::string gsa = "GPGSA,A,3,05,12,,,,,,,,,,,1.6,0.9,1.3";
    const std::string badGga = "GPGGA,083001.00,2502.1234,N,12130.5678,E,1,08,0.9,999.0,M,15.0,M,,";
    const std::vector<std::string> opened = {"GPS Open..."};

    // An RMC before any complete GSV cycle is not used; a GSV with a wrong checksum is not
    // decoded, so the RMC after it is still refused.
    ASSERT_TRUE(SimControl::feed("COM1", sentence(rmc)));
    ASSERT_TRUE(SimControl::feed("COM1", sentence(gsv, 1)));
    ASSERT_TRUE(SimControl::feed("COM1", sentence(rmc)));
    pumpCountingQuitFor(1500);
    EXPECT_EQ(listLines(screen.log), opened);
    EXPECT_EQ(input.activitySignals(), 0);

    // Then a whole cycle: every decoded sentence is logged up to its checksum and makes one
    // update, and each update one activity signal.
    std::vector<std::string> expected = opened;
    int updates = 0;
    for (const std::string& body : {gsv, rmc, gga, gsa}) {
        ASSERT_TRUE(SimControl::feed("COM1", sentence(body)));
        expected.push_back("$" + body);
        ++updates;
        EXPECT_TRUE(pumpCountingQuit([&] { return input.activitySignals() >= updates; }, 5000)) << body;
        EXPECT_TRUE(pumpCountingQuit(
            [&] { return listLines(screen.log).size() >= expected.size(); }, 5000));
    }
    ASSERT_TRUE(SimControl::feed("COM1", sentence(badGga, 3)));
    pumpCountingQuitFor(1500);
    EXPECT_EQ(listLines(screen.log), expected);
    EXPECT_EQ(input.activitySignals(), 4);
    EXPECT_EQ(input.keyDowns(VK_LBUTTON), 0);
    EXPECT_EQ(input.keyUps(VK_LBUTTON), 0);

    // The page shows exactly the fix of the decoded sentences, drawn here by the same
    // renderer: the bad GGA's altitude of 999 m would show.
    GpsFix fix{};
    NmeaDecoder decoder;
    for (const std::string& body : {gsv, rmc, gga, gsa}) {
        const std::string line = sentence(body).substr(0, sentence(body).size() - 1);  // up to CR
        decoder.decode(line.c_str(), static_cast<int>(line.size()), &fix);
    }
    ASSERT_EQ(fix.status, 'A');
    const RECT page = clientOnScreen(screen.status);
    HWND canvas = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, -2000, -2000, page.right - page.left,
                                  page.bottom - page.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    StatusRenderer renderer;
    ASSERT_TRUE(renderer.attach(GetModuleHandleW(nullptr), canvas));
    renderer.setPortOpen(1);
    renderer.setFix(&fix);
    renderer.render();
    HDC screenDc = GetDC(nullptr);
    Surface expectedView(screenDc, page.right - page.left, page.bottom - page.top);
    renderer.present(expectedView.dc());
    ReleaseDC(nullptr, screenDc);
    const Pixels want = expectedView.read();
    pumpCountingQuitFor(300);
    const Pixels shown = clientPixels(screen.status);
    const Box differing = differences(want, shown, 0, 0, want.width, want.height);
    if (!differing.empty()) {
        writePng(outputPath("pocket-status-expected.png"), want.width, want.height, want.values);
        writePng(outputPath("pocket-status-shown.png"), shown.width, shown.height, shown.values);
    }
    EXPECT_TRUE(differing.empty()) << differing.count << " pixels differ in (" << differing.left << ","
                                   << differing.top << ")-(" << differing.right << "," << differing.bottom << ")";
    renderer.detach();
    DestroyWindow(canvas);

    // Back on the Setup page the receiver goes on, the status page hears nothing.
    TabTwin(screen.tabs, kTabTexts).tap(0);
    ASSERT_TRUE(pumpCountingQuit([&] { return screen.showsSetup(); }, 5000));
    ASSERT_TRUE(SimControl::feed("COM1", sentence(gga)));
    EXPECT_TRUE(pumpCountingQuit(
        [&] { return listLines(screen.log).size() == expected.size() + 1; }, 5000));
    pumpCountingQuitFor(500);
    EXPECT_EQ(input.activitySignals(), 4);

    // Ctrl+Q with the focus on one of the page's controls.
    tapCentre(screen.log);
    pumpCountingQuitFor(300);
    pressKeys({VK_CONTROL, 'Q'});
    EXPECT_EQ(program.waitForExit(), 0u);
}

// A window of this test, in another process than the program, that records the mouse moves
// it receives: whether each one says the left button is held.
class MoveWatcher {
public:
    MoveWatcher() {
        static ATOM registered = [] {
            WNDCLASSW c = {};
            c.lpfnWndProc = &MoveWatcher::procedure;
            c.hInstance = GetModuleHandleW(nullptr);
            c.lpszClassName = L"PocketTestMoveWatcher";
            return RegisterClassW(&c);
        }();
        (void)registered;
        window = CreateWindowExW(0, L"PocketTestMoveWatcher", L"watcher", WS_POPUP, 400, 100, 200,
                                 100, nullptr, nullptr, GetModuleHandleW(nullptr), this);
        // Beside the program, which keeps the foreground for the taps that follow.
        ShowWindow(window, SW_SHOWNOACTIVATE);
    }
    ~MoveWatcher() { DestroyWindow(window); }
    // Moves the pointer for real across the window, as a hand does, waits for the moves and
    // brings the pointer back the same way.
    void movePointerAcross() {
        POINT was = {};
        GetCursorPos(&was);
        const RECT r = screenRect(window);
        for (int x = r.left + 40; x <= r.left + 120; x += 40) {
            const int seen = moves;
            movePointerTo(x, r.top + 50);
            pumpCountingQuit([&] { return moves > seen; }, 2000);
        }
        movePointerTo(was.x, was.y);
    }
    HWND window;
    int moves = 0, movesWithLeftButton = 0;

private:
    static void movePointerTo(int x, int y) {
        INPUT move = {};
        move.type = INPUT_MOUSE;
        move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        move.mi.dx = x * 65536 / GetSystemMetrics(SM_CXSCREEN);
        move.mi.dy = y * 65536 / GetSystemMetrics(SM_CYSCREEN);
        SendInput(1, &move, sizeof move);
    }
    static LRESULT CALLBACK procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_NCCREATE) {
            const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lp);
            SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
        }
        auto* self = reinterpret_cast<MoveWatcher*>(GetWindowLongPtrW(w, GWLP_USERDATA));
        if (self && m == WM_MOUSEMOVE) {
            ++self->moves;
            if (wp & MK_LBUTTON) ++self->movesWithLeftButton;
        }
        return DefWindowProcW(w, m, wp, lp);
    }
};

// While the status page follows a receiver at its real pace, every other window on the desktop
// (here this test's, in its own process) reads the left button up, in the button's state and
// in its own mouse moves, and still sees the updates count as the user's activity.
TEST_F(PocketProgram, WhileTheStatusPageStreamsOtherWindowsSeeActivityAndNoButtonHeld) {
    ASSERT_TRUE(SimControl::commandOk(
        "port COM1 scenario rate=4800 start=2026-12-21T08:00:00Z clock=2026-12-21T08:01:00Z"));
    Program program;
    ASSERT_TRUE(program.started);
    HWND frame = program.waitForFrame();
    ASSERT_NE(frame, nullptr);
    Screen screen(frame);
    ASSERT_TRUE(openAndShowTheStatusPage(screen));

    // The watch ends before the taps that close the program: its hooks answer on this thread,
    // which sleeps between a tap's press and release, and the program's activity signals would
    // wait for them in the middle of the tap.
    {
        MoveWatcher watcher;
        winui::InputWatch input;
        ASSERT_TRUE(input.installed());
        GetAsyncKeyState(VK_LBUTTON);  // forgets the taps above
        // Two rounds of three updates (four come a second at 4800 bit/s), the button's state
        // read throughout, each round followed by the pointer moved across the watcher.
        SHORT buttonState = 0;
        for (int round = 0; round < 2; ++round) {
            const int before = input.activitySignals();
            pumpCountingQuit(
                [&] {
                    buttonState |= GetAsyncKeyState(VK_LBUTTON);
                    return input.activitySignals() >= before + 3;
                },
                5000);
            watcher.movePointerAcross();
        }
        // Then no input from here: the program's next updates move the last input's time.
        pumpCountingQuitFor(100);
        const DWORD quietFrom = GetTickCount();
        LASTINPUTINFO last = {sizeof last, 0};
        const bool activitySeen = pumpCountingQuit(
            [&] {
                buttonState |= GetAsyncKeyState(VK_LBUTTON);
                return GetLastInputInfo(&last) && static_cast<LONG>(last.dwTime - quietFrom) > 0;
            },
            5000);
        std::printf("from another window while the status page streamed: "
                    "GetAsyncKeyState(VK_LBUTTON) 0x%04X, %d of %d mouse moves with MK_LBUTTON, "
                    "last input time %s by the updates; %d activity signals\n",
                    static_cast<unsigned>(static_cast<unsigned short>(buttonState)),
                    watcher.movesWithLeftButton, watcher.moves,
                    activitySeen ? "moved" : "not moved", input.activitySignals());
        EXPECT_EQ(buttonState, 0);
        EXPECT_GE(watcher.moves, 2);
        EXPECT_EQ(watcher.movesWithLeftButton, 0);
        EXPECT_TRUE(activitySeen);
        EXPECT_EQ(input.keyDowns(VK_LBUTTON) + input.keyUps(VK_LBUTTON), 0);
    }

    ASSERT_TRUE(chooseFromTools(program, 2));
    EXPECT_EQ(program.waitForExit(), 0u);
}

TEST_F(PocketProgram, AboutOpensFullScreenFromToolsAndCtrlAAndDoneEndsIt) {
    Program program;
    ASSERT_TRUE(program.started);
    HWND frame = program.waitForFrame();
    ASSERT_NE(frame, nullptr);
    for (int round = 0; round < 2; ++round) {
        if (round == 0) {
            ASSERT_TRUE(chooseFromTools(program, 0));
        } else {
            tapCentre(Screen(frame).log);
            pumpCountingQuitFor(200);
            pressKeys({VK_CONTROL, 'A'});
        }
        HWND about = waitForDialog(program, "About");
        ASSERT_NE(about, nullptr) << round;
        EXPECT_TRUE(sameRect(screenRect(about), 0, kNavigationBar, kScreenWidth, kScreenHeight)) << round;
        HWND done = childWithText(about, "Done");
        ASSERT_NE(done, nullptr);
        EXPECT_EQ(GetDlgCtrlID(done), IDOK);
        pumpCountingQuitFor(300);
        tapCentre(done);
        EXPECT_TRUE(pumpCountingQuit([&] { return !IsWindow(about); }, 5000)) << round;
        EXPECT_TRUE(IsWindow(frame));
    }
    // Keys go to the foreground window: the frame takes it back once the box is gone, which
    // a loaded machine may take a moment to do.
    EXPECT_TRUE(pumpCountingQuit([&] { return GetForegroundWindow() == frame; }, 5000));
    pressKeys({VK_CONTROL, 'Q'});
    EXPECT_EQ(program.waitForExit(), 0u);
}

TEST_F(PocketProgram, ASecondStartBringsTheFirstForwardAndEndsWithZero) {
    Program first;
    ASSERT_TRUE(first.started);
    HWND frame = first.waitForFrame();
    ASSERT_NE(frame, nullptr);
    Elsewhere elsewhere;

    ASSERT_TRUE(elsewhere.takeForeground());
    {
        Program second;
        ASSERT_TRUE(second.started);
        EXPECT_EQ(second.waitForExit(), 0u);
    }
    EXPECT_TRUE(pumpCountingQuit([&] { return GetForegroundWindow() == frame; }, 3000));
    EXPECT_EQ(topLevelWindows(first.id(), "OrbiskClass").size(), 1u);

    // With its About box open, the first copy comes forward with the box in front.
    ASSERT_TRUE(chooseFromTools(first, 0));
    HWND about = waitForDialog(first, "About");
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(elsewhere.takeForeground());
    {
        Program third;
        ASSERT_TRUE(third.started);
        EXPECT_EQ(third.waitForExit(), 0u);
    }
    EXPECT_TRUE(pumpCountingQuit([&] { return GetForegroundWindow() == about; }, 3000));
    tapCentre(childWithText(about, "Done"));
    ASSERT_TRUE(pumpCountingQuit([&] { return !IsWindow(about); }, 5000));

    ASSERT_TRUE(chooseFromTools(first, 2));
    EXPECT_EQ(first.waitForExit(), 0u);
}

// Copies started at the same moment, none of which can find another's frame yet: one makes
// its frame and is in front, the others end with exit code 0 and show nothing.
TEST_F(PocketProgram, FiveCopiesStartedAtOnceLeaveOneFrame) {
    constexpr int kCopies = 5;
    std::vector<std::unique_ptr<Program>> copies;
    for (int i = 0; i < kCopies; ++i) {
        copies.push_back(std::make_unique<Program>(true));
        ASSERT_TRUE(copies.back()->started);
    }
    for (auto& copy : copies) copy->release();

    const auto stillRunning = [&] {
        int n = 0;
        for (const auto& copy : copies) n += copy->running() ? 1 : 0;
        return n;
    };
    // Within seconds only the first may still run.
    pumpCountingQuit([&] { return stillRunning() <= 1; }, 20000);
    int frames = 0;
    Program* first = nullptr;
    for (auto& copy : copies) {
        const size_t shown = topLevelWindows(copy->id(), "OrbiskClass", "Orbisk").size();
        frames += static_cast<int>(shown);
        if (shown) first = copy.get();
    }
    std::printf("%d of %d copies started at once left a frame\n", frames, kCopies);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(stillRunning(), 1);
    for (auto& copy : copies) {
        if (copy.get() == first) continue;
        EXPECT_EQ(copy->waitForExit(1000), 0u);
    }
    ASSERT_NE(first, nullptr);
    HWND frame = first->waitForFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(pumpCountingQuit([&] { return GetForegroundWindow() == frame; }, 5000));
    ASSERT_TRUE(chooseFromTools(*first, 2));
    EXPECT_EQ(first->waitForExit(), 0u);
}

namespace {

using programresources::wordAt;

}  // namespace

TEST(PocketProgramResources, AreThoseTheShellAndTheFrameLookForInLanguage1028) {
    programresources::Program program(ORBISK_POCKET_PROGRAM);
    ASSERT_TRUE(program.loaded());
    const WORD traditionalChinese = 1028;
    struct Wanted {
        const wchar_t* type;
        int id;
    };
    // String ids 101 and 102 are in block 7, 40010 in block 2501.
    for (const Wanted w : {Wanted{RT_STRING, 7}, Wanted{RT_STRING, 2501}, Wanted{RT_GROUP_ICON, 102},
                           Wanted{RT_MENU, 103}, Wanted{RT_RCDATA, 103}, Wanted{RT_ACCELERATOR, 101},
                           Wanted{RT_DIALOG, 104}, Wanted{RT_DIALOG, 107}, Wanted{RT_BITMAP, 106}}) {
        EXPECT_EQ(program.languages(w.type, w.id), std::vector<WORD>{traditionalChinese})
            << reinterpret_cast<UINT_PTR>(w.type) << " " << w.id;
    }
    // And nothing else in another language.
    const std::vector<programresources::Entry> all = program.everything();
    EXPECT_GE(all.size(), 9u);
    for (const programresources::Entry& e : all)
        EXPECT_EQ(e.language, traditionalChinese) << "type " << e.type << " name " << e.name;
    EXPECT_EQ(program.string(101), "OrbiskClass");
    EXPECT_EQ(program.string(102), "Orbisk");
    EXPECT_EQ(program.string(40010), "Tools");

    // The menu-bar description: nine 16-bit words.
    const auto bar = program.bytes(RT_RCDATA, 103);
    ASSERT_EQ(bar.size(), 18u);
    const std::uint16_t words[9] = {103, 1, 0xFFFE, 40008, 4, 0x18, 40010, 0, 0};
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(wordAt(bar, i), words[i]) << "word " << i + 1;

    // Menu 103: one pop-up, "Tools": "About..." 40001, a separator, "Exit" 40005.
    HMENU menu = LoadMenuW(program.handle(), MAKEINTRESOURCEW(103));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 1);
    wchar_t text[64] = {};
    GetMenuStringW(menu, 0, text, 63, MF_BYPOSITION);
    EXPECT_STREQ(text, L"Tools");
    HMENU tools = GetSubMenu(menu, 0);
    ASSERT_NE(tools, nullptr);
    ASSERT_EQ(GetMenuItemCount(tools), 3);
    GetMenuStringW(tools, 0, text, 63, MF_BYPOSITION);
    EXPECT_STREQ(text, L"About...");
    EXPECT_EQ(GetMenuItemID(tools, 0), 40001u);
    EXPECT_TRUE(GetMenuState(tools, 1, MF_BYPOSITION) & MF_SEPARATOR);
    GetMenuStringW(tools, 2, text, 63, MF_BYPOSITION);
    EXPECT_STREQ(text, L"Exit");
    EXPECT_EQ(GetMenuItemID(tools, 2), 40005u);
    DestroyMenu(menu);

    // Accelerators 101, as stored: flags, key, command and padding, 8 bytes each; the last
    // entry marked with 0x80.
    const auto keys = program.bytes(RT_ACCELERATOR, 101);
    ASSERT_EQ(keys.size(), 16u);
    EXPECT_EQ(wordAt(keys, 0), 0x0B);
    EXPECT_EQ(wordAt(keys, 1), 'A');
    EXPECT_EQ(wordAt(keys, 2), 40001);
    EXPECT_EQ(wordAt(keys, 4), 0x8B);
    EXPECT_EQ(wordAt(keys, 5), 'Q');
    EXPECT_EQ(wordAt(keys, 6), 40004);

    // The About box and the scan dialog: pop-ups with caption, system menu, modal frame and
    // own font, at (0, 0), 187 x 98 and 187 x 94 dialog units.
    struct Dialog {
        int id, height;
    };
    for (const Dialog d : {Dialog{104, 98}, Dialog{107, 94}}) {
        const auto t = program.bytes(RT_DIALOG, d.id);
        ASSERT_GE(t.size(), 18u);
        const std::uint32_t style = wordAt(t, 0) | static_cast<std::uint32_t>(wordAt(t, 1)) << 16;
        EXPECT_EQ(style, 0x80C800C0u) << d.id;
        EXPECT_EQ(wordAt(t, 5), 0) << d.id;
        EXPECT_EQ(wordAt(t, 6), 0) << d.id;
        EXPECT_EQ(wordAt(t, 7), 187) << d.id;
        EXPECT_EQ(wordAt(t, 8), d.height) << d.id;
    }

    // The background picture, 242 x 244 at 8 bits a pixel.
    const auto picture = program.bytes(RT_BITMAP, 106);
    ASSERT_GE(picture.size(), 16u);
    EXPECT_EQ(wordAt(picture, 2), 242);
    EXPECT_EQ(wordAt(picture, 4), 244);
    EXPECT_EQ(wordAt(picture, 7), 8);
}
