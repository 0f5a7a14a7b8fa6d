// The status panel under Wine: a real panel window under a real frame, the real engine, and
// for the updates a real NMEA port on a bed port that the receiver simulator feeds.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/variant.h"
#include "display/win/status_panel.h"
#include "display/win/status_renderer.h"
#include "engine/gps_engine.h"
#include "serial/nmea_port.h"
#include "shell/win/module_values.h"
#include "tests/display/win/gdi_pixels.h"
#include "tests/nmea/sentence_fixtures.h"
#include "tests/support/captures.h"
#include "tests/support/win/input_watch.h"
#include "tests/support/win/sim_control.h"
#include "tests/support/win/win_ui.h"

namespace {

constexpr int kPanelWidth = 240;
constexpr int kPanelHeight = 270;
const TCHAR* const kPortName = TEXT("COM6:");
const char* const kPort = "COM6";

// The panels post quit messages when destroyed; they are not for these loops.
using winui::pumpDroppingQuit;
using winui::pumpDroppingQuitFor;

// A shown top-level window standing in for the frame (or, on Pocket PC, the tab control). It
// is shown without being activated: Wine hands an activated window to the window manager and
// waits for one (there is none on the test display) for 2 s whenever it is hidden.
HWND createFrame() {
    static ATOM registered = [] {
        WNDCLASS wc = {};
        wc.lpfnWndProc = DefWindowProc;
        wc.hInstance = GetModuleHandle(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = TEXT("StatusPanelTestFrame");
        return RegisterClass(&wc);
    }();
    (void)registered;
    HWND frame = CreateWindowEx(0, TEXT("StatusPanelTestFrame"), TEXT("panel test"),
                                WS_POPUP, 0, 0, 520, 360, nullptr, nullptr,
                                GetModuleHandle(nullptr), nullptr);
    if (frame) ShowWindow(frame, SW_SHOWNOACTIVATE);
    return frame;
}

// A plain window that only stands in a registry slot.
HWND createPlainWindow() {
    return CreateWindowEx(0, TEXT("STATIC"), TEXT(""), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                          GetModuleHandle(nullptr), nullptr);
}

bool isListener(HWND window) {
    if (!theEngine) return false;
    for (int i = 0; i < theEngine->listenerCount; ++i)
        if (theEngine->listeners[i] == window) return true;
    return false;
}

// What the panel's renderer composed last, read from its back buffer.
Pixels composed(StatusRenderer& renderer) {
    HDC screen = GetDC(nullptr);
    Surface surface(screen, kPanelWidth, kPanelHeight);
    ReleaseDC(nullptr, screen);
    surface.fill(0x123456);
    renderer.present(surface.dc());
    return surface.read();
}

class StatusPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = createFrame();
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override {
        panel.reset();
        if (frame) DestroyWindow(frame);
        dropEngine();
        pumpDroppingQuitFor(10);
    }
    void makeEngine() {
        theEngine = new (std::nothrow) GpsEngine;
        ASSERT_NE(theEngine, nullptr);
    }
    void dropEngine() {
        if (!theEngine) return;
        if (theEngine->isOpen()) theEngine->close();
        delete theEngine;
        theEngine = nullptr;
    }
    void createPanel() {
        panel = std::make_unique<StatusPanel>();
        ASSERT_TRUE(panel->create(GetModuleHandle(nullptr), frame, panelRect));
        ASSERT_NE(panel->window, nullptr);
    }

    HWND frame = nullptr;
    RECT panelRect = {245, 15, 245 + kPanelWidth, 15 + kPanelHeight};
    std::unique_ptr<StatusPanel> panel;
};

TEST_F(StatusPanelTest, CreateMakesTheWindowOnceAndAttachesWithoutAnEngine) {
    createPanel();
    TCHAR text[64];
    GetClassName(panel->window, text, 64);
    EXPECT_EQ(std::basic_string<TCHAR>(text), kStatusClassName);
    GetWindowText(panel->window, text, 64);
    EXPECT_EQ(std::basic_string<TCHAR>(text), kStatusWindowName);
    EXPECT_EQ(GetParent(panel->window), frame);
    const LONG style = GetWindowLong(panel->window, GWL_STYLE);
    EXPECT_TRUE(style & WS_CHILD);
    EXPECT_TRUE(style & WS_VISIBLE);
    EXPECT_FALSE(style & WS_CAPTION);
    RECT r;
    GetWindowRect(panel->window, &r);
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, panelRect.left);
    EXPECT_EQ(r.top, panelRect.top);
    EXPECT_EQ(r.right - r.left, kPanelWidth);
    EXPECT_EQ(r.bottom - r.top, kPanelHeight);
    WNDCLASS wc = {};
    ASSERT_TRUE(GetClassInfo(GetModuleHandle(nullptr), kStatusClassName, &wc));
    EXPECT_EQ(wc.lpfnWndProc, &windowProcedure);
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(wc.hbrBackground, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(wc.hCursor, nullptr);
    EXPECT_EQ(wc.hIcon != nullptr, kPocketPc);

    // WM_CREATE attached the renderer and bound it, to nothing without an engine.
    EXPECT_NE(panel->renderer.backBuffer(), nullptr);
    EXPECT_NE(panel->renderer.background(), nullptr);  // both hold the picture while attached
    EXPECT_EQ(panel->renderer.portOpen(), 0);
    EXPECT_EQ(panel->renderer.fix(), nullptr);

    HWND first = panel->window;
    EXPECT_TRUE(panel->create(GetModuleHandle(nullptr), frame, panelRect));
    EXPECT_EQ(panel->window, first);
}

TEST_F(StatusPanelTest, CreateRegistersWithTheEngineAndActivationFollowsIt) {
    makeEngine();
    createPanel();
    ASSERT_EQ(theEngine->listenerCount, 1);
    EXPECT_EQ(theEngine->listeners[0], panel->window);
    EXPECT_EQ(panel->renderer.portOpen(), 0);
    EXPECT_EQ(panel->renderer.fix(), nullptr);

    const std::int32_t on = kPocketPc ? SW_SHOWNORMAL : 1;
    const std::int32_t off = kPocketPc ? SW_HIDE : 0;

    // Activating an active panel registers nothing twice.
    panel->activate(on);
    EXPECT_EQ(theEngine->listenerCount, 1);

    panel->activate(off);
    EXPECT_EQ(theEngine->listenerCount, 0);
    EXPECT_FALSE(isListener(panel->window));
    EXPECT_EQ(panel->renderer.backBuffer(), nullptr);
    EXPECT_EQ(panel->renderer.background(), nullptr);
    EXPECT_EQ(panel->renderer.portOpen(), 0);
    EXPECT_EQ(panel->renderer.fix(), nullptr);
    if constexpr (kPocketPc) {
        EXPECT_FALSE(IsWindowVisible(panel->window));
    }

    // Deactivating again does no harm.
    panel->activate(off);
    EXPECT_EQ(theEngine->listenerCount, 0);

    panel->activate(on);
    EXPECT_TRUE(isListener(panel->window));
    EXPECT_NE(panel->renderer.backBuffer(), nullptr);
    EXPECT_NE(panel->renderer.background(), nullptr);  // both hold the picture while attached
    if constexpr (kPocketPc) {
        EXPECT_TRUE(IsWindowVisible(panel->window));
    }

    // Destroying the panel leaves the registry and posts the quit message.
    HWND window = panel->window;
    DestroyWindow(window);
    EXPECT_FALSE(isListener(window));
    EXPECT_EQ(panel->renderer.backBuffer(), nullptr);
    MSG quit;
    EXPECT_TRUE(PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 0u);
}

TEST_F(StatusPanelTest, AFullRegistryLeavesThePanelUnregisteredButDrawing) {
    makeEngine();
    HWND others[kMaxListeners];
    for (HWND& w : others) {
        w = createPlainWindow();
        ASSERT_EQ(theEngine->addListener(w), 1);
    }
    createPanel();
    EXPECT_EQ(theEngine->listenerCount, kMaxListeners);
    EXPECT_FALSE(isListener(panel->window));
    EXPECT_NE(panel->renderer.backBuffer(), nullptr);
    for (HWND w : others) DestroyWindow(w);
}

TEST_F(StatusPanelTest, AnEngineThatComesLaterIsJoinedOnActivation) {
    createPanel();
    makeEngine();
    EXPECT_FALSE(isListener(panel->window));
    panel->activate(kPocketPc ? SW_SHOWNORMAL : 1);
    EXPECT_TRUE(isListener(panel->window));
}

TEST_F(StatusPanelTest, AnUpdateWithoutAnEngineChangesNothing) {
    createPanel();
    UpdateWindow(panel->window);
    SendMessage(panel->window, WM_GPS_UPDATE, 0, 0);
    RECT dirty;
    EXPECT_FALSE(GetUpdateRect(panel->window, &dirty, FALSE));
}

// ---------------------------------------------------------------------------------------------
// With the receiver: the engine opened on a bed port the simulator feeds

class BedStatusPanelTest : public StatusPanelTest {
protected:
    void SetUp() override {
        SKIP_WITHOUT_BED();
        ASSERT_TRUE(SimControl::reset());
        StatusPanelTest::SetUp();
        ASSERT_TRUE(SimControl::commandOk(std::string("port ") + kPort + " silent rate=4800"));
        makeEngine();
        createPanel();
        ASSERT_EQ(theEngine->open(kPortName, 4800, 0), 1);
    }
};

// The record as it is now, composed whole by a renderer of our own, for a window of the
// panel's size.
Pixels wholeCompositionOfTheEnginesFix() {
    GpsFix copy;
    NmeaPort::copyFixLocked(theEngine->port(), *theEngine->currentFix(), &copy);
    HWND other = CreateWindowEx(0, TEXT("STATIC"), TEXT(""), WS_POPUP, 0, 0, kPanelWidth,
                                kPanelHeight, nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
    EXPECT_NE(other, nullptr);
    StatusRenderer reference;
    EXPECT_TRUE(reference.attach(GetModuleHandle(nullptr), other));
    reference.setPortOpen(1);
    reference.setFix(&copy);
    reference.render();
    const Pixels expected = composed(reference);
    reference.detach();
    DestroyWindow(other);
    return expected;
}

// One receiver cycle: satellites first (the Pocket PC port announces only after a complete
// GSV cycle), then the fix.
std::string receiverCycle() {
    return framed("GPGGA,041234.000,2502.2063,N,12133.1177,E,1,05,1.6,12.9,M,15.0,M,,0000",
                  "\r\n") +
           framed("GPGSA,A,3,04,05,09,12,24,,,,,,,,2.5,1.6,1.9", "\r\n") +
           framed("GPGSV,2,1,06,04,40,083,46,05,17,308,41,09,07,344,39,12,39,201,44", "\r\n") +
           framed("GPGSV,2,2,06,24,90,000,50,30,00,090,00", "\r\n") +
           framed("GPRMC,041234.000,A,2502.2063,N,12133.1177,E,10.0,45.0,191104,,,A", "\r\n");
}

TEST_F(BedStatusPanelTest, AnUpdateRepaintsFromTheEnginesFix) {
    // The opened report bound the panel to the port's record.
    EXPECT_EQ(panel->renderer.portOpen(), 1);
    EXPECT_EQ(panel->renderer.fix(), theEngine->currentFix());
    UpdateWindow(panel->window);
    const Pixels before = composed(panel->renderer);

    ASSERT_TRUE(SimControl::feed(kPort, receiverCycle()));
    // The reader thread's report reaches the panel through a cross-thread send; the paint
    // follows in this loop.
    ASSERT_TRUE(pumpDroppingQuit([&] {
        const GpsFix* fix = theEngine->currentFix();
        RECT dirty;
        return fix && fix->status == 'A' && fix->satellitesInView == 6 &&
               theEngine->report.state == ReportFix && !GetUpdateRect(panel->window, &dirty, FALSE);
    }));
    // The report's state is written before it is sent: let that last send and its paint end.
    pumpDroppingQuitFor(300);
    RECT dirty;
    ASSERT_FALSE(GetUpdateRect(panel->window, &dirty, FALSE));
    const Pixels after = composed(panel->renderer);

    const Pixels expected = wholeCompositionOfTheEnginesFix();

    EXPECT_TRUE(after == expected);
    EXPECT_FALSE(after == before);
    // A used satellite's blue dot sits around the zenith: PRN 24 at elevation 90.
    const Box dot = boxOf(after, 60, 55, 97, 92,
                          [&](int x, int y) { return after.at(x, y) == rgbValue(0, 0, 255); });
    ASSERT_FALSE(dot.empty());
    EXPECT_NEAR((dot.left + dot.right) / 2.0, 78, 1.5);
    EXPECT_NEAR((dot.top + dot.bottom) / 2.0, 73, 1.5);
}

TEST_F(BedStatusPanelTest, AnUpdateRebindsAndInvalidatesWithoutErasing) {
    UpdateWindow(panel->window);
    // Unbind by hand and let the window show it (the bare picture), so the update's
    // rebinding shows.
    panel->renderer.setPortOpen(0);
    panel->renderer.setFix(nullptr);
    InvalidateRect(panel->window, nullptr, FALSE);
    UpdateWindow(panel->window);
    // Pocket PC makes each update count as user activity: one silent key-down of virtual key
    // 1, which reaches Win32 as one mouse move by nothing and no key or button event; the
    // desktop injects nothing.
    winui::InputWatch input;
    SendMessage(panel->window, WM_GPS_UPDATE, 0, reinterpret_cast<LPARAM>(&theEngine->report));

    EXPECT_EQ(panel->renderer.portOpen(), 1);
    EXPECT_EQ(panel->renderer.fix(), theEngine->currentFix());
    RECT dirty;
    ASSERT_TRUE(GetUpdateRect(panel->window, &dirty, FALSE));
    RECT client;
    GetClientRect(panel->window, &client);
    EXPECT_TRUE(EqualRect(&dirty, &client));

    // The hook hears of the injected events as this thread serves its messages.
    pumpDroppingQuitFor(200);
    EXPECT_EQ(input.activitySignals(), kPocketPc ? 1 : 0);
    EXPECT_EQ(input.keyDowns(VK_LBUTTON), 0);
    EXPECT_EQ(input.keyUps(VK_LBUTTON), 0);

    // Painted, the window shows the record; an update that brings nothing new asks for no
    // paint. (A record with its own time first: before the first RMC the view shows the
    // computer's clock, which moves on.)
    ASSERT_TRUE(SimControl::feed(kPort, receiverCycle()));
    ASSERT_TRUE(pumpDroppingQuit([&] {
        const GpsFix* fix = theEngine->currentFix();
        return fix && fix->status == 'A' && !GetUpdateRect(panel->window, &dirty, FALSE);
    }));
    pumpDroppingQuitFor(300);
    UpdateWindow(panel->window);
    SendMessage(panel->window, WM_GPS_UPDATE, 0, reinterpret_cast<LPARAM>(&theEngine->report));
    EXPECT_FALSE(GetUpdateRect(panel->window, &dirty, FALSE));
}

// What the window shows, read from its own device context.
Pixels onScreen(HWND window) {
    HDC dc = GetDC(window);
    Surface surface(dc, kPanelWidth, kPanelHeight);
    surface.fill(0x123456);
    BitBlt(surface.dc(), 0, 0, kPanelWidth, kPanelHeight, dc, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
    return surface.read();
}

TEST_F(BedStatusPanelTest, AfterEachCycleOfARealReceiverTheWindowShowsTheWholeView) {
    SKIP_WITHOUT_CAPTURES();
    // A real receiver's first cycles, each up to and with its RMC, through the port as the
    // receiver sends them. Each update repaints only what changed; the window must still show
    // what a whole composition of the record shows.
    std::vector<std::string> cycles(1);
    for (const std::string& line : captures::readLines("haicom-305N.log")) {
        if (line.compare(0, 1, "$") != 0) continue;
        cycles.back() += line.back() == '\r' ? line + "\n" : line;
        if (line.compare(3, 3, "RMC") == 0) cycles.emplace_back();
    }
    cycles.pop_back();
    ASSERT_GE(cycles.size(), 6u);
    cycles.resize(6);
    UpdateWindow(panel->window);
    for (std::size_t i = 0; i < cycles.size(); ++i) {
        const std::string& cycle = cycles[i];
        // The RMC's time of day: its seconds, for knowing when it has been decoded.
        const std::size_t rmc = cycle.rfind("RMC,");
        ASSERT_NE(rmc, std::string::npos);
        const int second = std::stoi(cycle.substr(rmc + 8, 2));
        ASSERT_TRUE(SimControl::feed(kPort, cycle));
        ASSERT_TRUE(pumpDroppingQuit([&] {
            const GpsFix* fix = theEngine->currentFix();
            RECT dirty;
            return fix && fix->utc.wSecond == second && !GetUpdateRect(panel->window, &dirty, FALSE);
        })) << "cycle " << i;
        pumpDroppingQuitFor(200);
        const Pixels expected = wholeCompositionOfTheEnginesFix();
        const Box wrongBuffer = differences(composed(panel->renderer), expected, 0, 0, kPanelWidth, kPanelHeight);
        const Box wrongScreen = differences(onScreen(panel->window), expected, 0, 0, kPanelWidth, kPanelHeight);
        EXPECT_TRUE(wrongBuffer.empty()) << "cycle " << i << ": back buffer, " << wrongBuffer.count << " pixels";
        EXPECT_TRUE(wrongScreen.empty()) << "cycle " << i << ": window, " << wrongScreen.count
                                         << " pixels differ in (" << wrongScreen.left << ","
                                         << wrongScreen.top << ")-(" << wrongScreen.right << ","
                                         << wrongScreen.bottom << ")";
    }
    // The window uncovered asks for a whole paint, and gets the whole view.
    InvalidateRect(panel->window, nullptr, FALSE);
    UpdateWindow(panel->window);
    EXPECT_TRUE(onScreen(panel->window) == wholeCompositionOfTheEnginesFix());
}

// The view shows what the receiver reports, wherever it is and however fast it goes: the
// engine's gates keep its grid report and track log, not the picture. One cycle a second, each
// with its own time, as a receiver in Europe or on a fast train sends them.
TEST_F(BedStatusPanelTest, TheViewFollowsTheReceiverOutsideTheGridAndAboveTheSpeedGate) {
    struct Place {
        const char* what;
        const char* position;  // RMC fields 3 to 6
        const char* knots;
    };
    const Place places[] = {
        {"Taipei", "2502.2063,N,12133.1177,E", "10.0"},
        {"52N 8E", "5200.0000,N,00800.0000,E", "0.5"},
        {"51.5N 0.1W", "5130.0000,N,00006.0000,W", "2.0"},
        {"Taipei at 130 knots", "2502.2063,N,12133.1177,E", "130.0"},
        {"Taipei again", "2502.2063,N,12133.1177,E", "20.0"},
    };
    UpdateWindow(panel->window);
    Pixels previous = onScreen(panel->window);
    int second = 10;
    for (const Place& place : places) {
        char time[16];
        std::snprintf(time, sizeof time, "0812%02d.000", ++second);
        const std::string cycle =
            framed("GPGSA,A,3,04,05,09,12,24,,,,,,,,2.5,1.6,1.9", "\r\n") +
            framed("GPGSV,2,1,06,04,40,083,46,05,17,308,41,09,07,344,39,12,39,201,44", "\r\n") +
            framed("GPGSV,2,2,06,24,90,000,50,30,00,090,00", "\r\n") +
            framed(std::string("GPRMC,") + time + ",A," + place.position + "," + place.knots +
                       ",45.0,170524,,,A",
                   "\r\n");
        ASSERT_TRUE(SimControl::feed(kPort, cycle)) << place.what;
        ASSERT_TRUE(pumpDroppingQuit([&] {
            const GpsFix* fix = theEngine->currentFix();
            return fix && fix->utc.wSecond == second;
        })) << place.what;
        // The notice of the decoded fix and its paint.
        pumpDroppingQuitFor(300);
        const Pixels shown = onScreen(panel->window);
        const Box wrong = differences(shown, wholeCompositionOfTheEnginesFix(), 0, 0, kPanelWidth,
                                      kPanelHeight);
        EXPECT_TRUE(wrong.empty()) << place.what << ": the window is not the receiver's view, "
                                   << wrong.count << " pixels differ";
        EXPECT_FALSE(shown == previous) << place.what << ": the view did not move on";
        previous = shown;
    }
}

TEST_F(BedStatusPanelTest, ThePanelNeverDrawsARecordWhosePortIsGone) {
    // The closed report rebinds the panel to the port that is about to go; the frame's
    // deactivation normally follows before any paint. Here a paint comes first.
    theEngine->close();
    EXPECT_EQ(theEngine->currentFix(), nullptr);
    InvalidateRect(panel->window, nullptr, FALSE);
    UpdateWindow(panel->window);
    EXPECT_EQ(panel->renderer.fix(), nullptr);
    EXPECT_EQ(panel->renderer.portOpen(), 0);
}

TEST_F(BedStatusPanelTest, AfterTheEngineClosesActivationRegistersAgain) {
    EXPECT_TRUE(isListener(panel->window));
    theEngine->close();
    // The engine emptied its registry: only the next activation joins it again.
    EXPECT_FALSE(isListener(panel->window));
    panel->activate(kPocketPc ? SW_HIDE : 0);
    ASSERT_EQ(theEngine->open(kPortName, 4800, 0), 1);
    EXPECT_FALSE(isListener(panel->window));
    panel->activate(kPocketPc ? SW_SHOWNORMAL : 1);
    EXPECT_TRUE(isListener(panel->window));
    EXPECT_EQ(panel->renderer.portOpen(), 1);
    EXPECT_EQ(panel->renderer.fix(), theEngine->currentFix());
}

}  // namespace
