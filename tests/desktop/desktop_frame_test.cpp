// The desktop frame in the test's own process under Wine: the real MainFrame with its real
// panels and engine, the receiver simulator on the test bed's COM4, driven through the setup
// panel's own buttons and the frame's menu command.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "desktop/main_frame.h"
#include "engine/gps_engine.h"
#include "shell/win/module_values.h"
#include "tests/display/win/gdi_pixels.h"
#include "tests/support/win/sim_control.h"
#include "tests/support/win/win_ui.h"

namespace {

constexpr int kReceiverPort = 4;
constexpr WPARAM kExitCommand = 105;  // File, Exit

using winui::pumpCountingQuit;
using winui::pumpCountingQuitFor;

// What the hooks saw: windows destroyed, and (in the same sequence) closed reports reaching
// the stand-in listener; and every update that reached the status panel.
std::vector<HWND>* sequence = nullptr;
HWND watchedPanel = nullptr;
long panelUpdates = 0;

LRESULT CALLBACK recordDestruction(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_DESTROYWND && sequence) sequence->push_back(reinterpret_cast<HWND>(wParam));
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Sent messages included: the reader thread's updates reach the panel by cross-thread sends.
LRESULT CALLBACK countUpdates(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_GPS_UPDATE && call->hwnd == watchedPanel)
        ++panelUpdates;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Another listener of the engine: it notes in the sequence when the closed report reaches it.
struct Listener {
    Listener() {
        static ATOM registered = [] {
            WNDCLASSA c = {};
            c.lpfnWndProc = &Listener::procedure;
            c.hInstance = GetModuleHandleA(nullptr);
            c.lpszClassName = "DesktopTestListener";
            return RegisterClassA(&c);
        }();
        (void)registered;
        window = CreateWindowExA(0, "DesktopTestListener", "", WS_POPUP, 0, 0, 1, 1, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    ~Listener() { DestroyWindow(window); }
    static LRESULT CALLBACK procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_GPS_UPDATE && reinterpret_cast<const PositionReport*>(lp)->state == ReportClosed &&
            sequence)
            sequence->push_back(w);
        return DefWindowProcA(w, m, wp, lp);
    }
    HWND window;
};

class DesktopFrame : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_BED();
        ASSERT_TRUE(SimControl::reset());
        ASSERT_TRUE(SimControl::commandOk("port COM" + std::to_string(kReceiverPort) +
                                          " scenario rate=4800"));
        sequence = &seen;
        destroyHook = SetWindowsHookExA(WH_CBT, &recordDestruction, nullptr, GetCurrentThreadId());
        updateHook = SetWindowsHookExA(WH_CALLWNDPROC, &countUpdates, nullptr, GetCurrentThreadId());
        frame = std::make_unique<MainFrame>();
        ASSERT_TRUE(frame->initInstance(GetModuleHandleA(nullptr), const_cast<LPSTR>(""), SW_SHOWNORMAL));
        watchedPanel = frame->statusPanel.window;
        panelUpdates = 0;
        pumpCountingQuitFor(100);
        winui::takeQuitMessages();
    }
    void TearDown() override {
        if (frame && frame->window && IsWindow(frame->window)) DestroyWindow(frame->window);
        frame.reset();
        for (HHOOK h : {destroyHook, updateHook})
            if (h) UnhookWindowsHookEx(h);
        sequence = nullptr;
        watchedPanel = nullptr;
        pumpCountingQuitFor(50);
        winui::takeQuitMessages();
        // A class stays registered until the process ends; the next frame registers it anew.
        UnregisterClassA("OrbiskClass", GetModuleHandleA(nullptr));
        EXPECT_EQ(theEngine, nullptr);
    }

    HWND control(SetupControl role) const { return frame->setupPanel.control(role); }
    // The setup panel's Open GPS / Close GPS, clicked; the panel's notice to the frame is a
    // posted message, served here.
    void toggleReceiver() {
        SendMessageA(control(SetupControl::OpenClose), BM_CLICK, 0, 0);
        pumpCountingQuitFor(100);
    }
    void openOnReceiver() {
        SendMessageA(control(SetupControl::PortList), CB_SETCURSEL, kReceiverPort - 1, 0);
        toggleReceiver();
        ASSERT_TRUE(theEngine && theEngine->isOpen());
    }
    bool statusListening() const {
        for (int i = 0; i < theEngine->listenerCount; ++i)
            if (theEngine->listeners[i] == frame->statusPanel.window) return true;
        return false;
    }
    // Attached, listening and bound to the open port's fix.
    bool statusFollowing() const {
        const StatusRenderer& r = frame->statusPanel.renderer;
        return statusListening() && r.backBuffer() != nullptr && r.portOpen() == 1 &&
               r.fix() != nullptr && r.fix() == theEngine->currentFix();
    }
    bool statusInactive() const {
        const StatusRenderer& r = frame->statusPanel.renderer;
        return !statusListening() && r.backBuffer() == nullptr && r.fix() == nullptr;
    }
    // Updates reach the status panel within a few seconds (the receiver sends once a second).
    bool updatesArrive() {
        const long before = panelUpdates;
        return pumpCountingQuit([&] { return panelUpdates >= before + 2; }, 10000);
    }

    std::vector<HWND> seen;
    HHOOK destroyHook = nullptr;
    HHOOK updateHook = nullptr;
    std::unique_ptr<MainFrame> frame;
};

TEST_F(DesktopFrame, TheStatusViewStopsOnCloseAndFollowsTheReceiverAgainAfterAReopen) {
    ASSERT_NE(theEngine, nullptr);
    openOnReceiver();
    EXPECT_TRUE(pumpCountingQuit([&] { return statusFollowing(); }, 10000));
    EXPECT_TRUE(updatesArrive());

    // Closed: the panel is inactive, its renderer holds no bitmaps, and it hears nothing.
    toggleReceiver();
    ASSERT_FALSE(theEngine->isOpen());
    EXPECT_TRUE(statusInactive());
    const long afterClose = panelUpdates;
    pumpCountingQuitFor(1500);
    EXPECT_EQ(panelUpdates, afterClose);

    // Open again: it follows the new connection.
    toggleReceiver();
    ASSERT_TRUE(theEngine->isOpen());
    EXPECT_TRUE(pumpCountingQuit([&] { return statusFollowing(); }, 10000));
    EXPECT_TRUE(updatesArrive());
}

TEST_F(DesktopFrame, FileExitWhileOpenDestroysThePanelsBeforeTheEngineCloses) {
    openOnReceiver();
    Listener other;
    ASSERT_EQ(theEngine->addListener(other.window), 1);
    HWND setup = frame->setupPanel.window, status = frame->statusPanel.window;
    seen.clear();
    SendMessageA(frame->window, WM_COMMAND, kExitCommand, 0);

    auto at = [&](HWND w) {
        for (size_t i = 0; i < seen.size(); ++i)
            if (seen[i] == w) return static_cast<int>(i);
        return -1;
    };
    EXPECT_FALSE(IsWindow(frame->window));
    // Setup panel, status panel, then the engine's closing report to whoever still listens.
    ASSERT_GE(at(setup), 0);
    EXPECT_LT(at(setup), at(status));
    EXPECT_LT(at(status), at(other.window));
    EXPECT_EQ(theEngine, nullptr);
    EXPECT_EQ(frame->setupPanel.window, nullptr);
    EXPECT_EQ(frame->statusPanel.window, nullptr);
    pumpCountingQuitFor(50);
    const winui::QuitTally quits = winui::takeQuitMessages();
    EXPECT_GE(quits.count, 1);
    EXPECT_EQ(quits.lastCode, 0);
    // The engine let the port go.
    EXPECT_EQ(SimControl::status("COM" + std::to_string(kReceiverPort), "open"), "0");
}

// What a window shows, read from its own device context.
Pixels onScreen(HWND window) {
    RECT client = {};
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    Surface surface(dc, client.right, client.bottom);
    surface.fill(0x123456);
    BitBlt(surface.dc(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
    return surface.read();
}

// A receiver that sends its bytes at the line's pace is mid-cycle at most moments, so the
// closed report finds a fix half way through an update. Whatever moment the close comes at,
// the inactive panel then shows one picture, the same one a whole repaint gives (the window
// uncovered later).
TEST_F(DesktopFrame, AfterCloseGpsThePanelShowsOneConsistentPicture) {
    ASSERT_TRUE(SimControl::commandOk("port COM" + std::to_string(kReceiverPort) +
                                      " scenario rate=4800 paced start=2026-12-21T08:00:00Z"
                                      " clock=2026-12-21T08:01:00Z"));
    SendMessageA(control(SetupControl::PortList), CB_SETCURSEL, kReceiverPort - 1, 0);
    HWND status = frame->statusPanel.window;
    // Closes at moments spread over the receiver's second.
    for (int round = 0; round < 6; ++round) {
        toggleReceiver();
        ASSERT_TRUE(theEngine->isOpen()) << round;
        ASSERT_TRUE(pumpCountingQuit([&] {
            const GpsFix* fix = theEngine->currentFix();
            return fix && fix->status == 'A';
        }, 10000)) << round;
        pumpCountingQuitFor(700 + 170 * round);
        toggleReceiver();
        ASSERT_FALSE(theEngine->isOpen()) << round;
        pumpCountingQuitFor(300);
        const Pixels afterClose = onScreen(status);
        InvalidateRect(status, nullptr, FALSE);
        UpdateWindow(status);
        const Box torn = differences(afterClose, onScreen(status), 0, 0, afterClose.width,
                                     afterClose.height);
        EXPECT_TRUE(torn.empty()) << "round " << round << ": " << torn.count
                                  << " pixels differ from the whole picture in (" << torn.left
                                  << "," << torn.top << ")-(" << torn.right << "," << torn.bottom
                                  << ")";
    }
}

// Closing the receiver waits for its reader and serves the messages other threads (or
// programs) send meanwhile; a WM_CLOSE sent then must not end the frame, and so delete the
// engine, inside the close. The frame ends once the close is over.
TEST_F(DesktopFrame, AWindowCloseSentDuringCloseGpsEndsTheFrameAfterIt) {
    openOnReceiver();
    pumpCountingQuitFor(300);
    HWND window = frame->window;
    std::thread other([window] { SendMessageA(window, WM_CLOSE, 0, 0); });
    // Without serving anything: the send waits for this thread before the close begins, and is
    // served inside it.
    EXPECT_TRUE(winui::waitForSendToThisThread());
    SendMessageA(control(SetupControl::OpenClose), BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindow(window)) << "the frame ended inside the close";
    EXPECT_NE(theEngine, nullptr);
    EXPECT_EQ(SimControl::status("COM" + std::to_string(kReceiverPort), "open"), "0");
    other.join();
    // Then the put-off end: the panels, the engine, the quit message.
    EXPECT_TRUE(pumpCountingQuit([&] { return !IsWindow(window); }, 5000));
    EXPECT_EQ(theEngine, nullptr);
    pumpCountingQuitFor(50);
    const winui::QuitTally quits = winui::takeQuitMessages();
    EXPECT_GE(quits.count, 1);
    EXPECT_EQ(quits.lastCode, 0);
}

// The frame object going while its window is still up (its loop ended by a quit message from
// elsewhere): the window goes with it, and the panels and the engine end as at File, Exit.
TEST_F(DesktopFrame, AFrameThatGoesWithItsWindowUpEndsItAsExitWould) {
    openOnReceiver();
    HWND window = frame->window;
    HWND setup = frame->setupPanel.window, status = frame->statusPanel.window;
    seen.clear();
    frame.reset();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(IsWindow(setup));
    EXPECT_FALSE(IsWindow(status));
    EXPECT_EQ(theEngine, nullptr);
    pumpCountingQuitFor(50);
    const winui::QuitTally quits = winui::takeQuitMessages();
    EXPECT_GE(quits.count, 1);
    EXPECT_EQ(quits.lastCode, 0);
    EXPECT_EQ(SimControl::status("COM" + std::to_string(kReceiverPort), "open"), "0");
}

}  // namespace
