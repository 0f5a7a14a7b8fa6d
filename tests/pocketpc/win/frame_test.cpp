// The Pocket PC frame in the test's own process under Wine: the real MainFrame with its real
// tab control, pages, shell menu bar and engine, looked at from inside.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "celayer/win/ce_menubar.h"
#include "celayer/win/ce_shell.h"
#include "celayer/win/ce_shell_settings.h"
#include "engine/gps_engine.h"
#include "pocketpc/frame_layout.h"
#include "pocketpc/win/main_frame.h"
#include "serial/nmea_port.h"
#include "shell/resource_ids.h"
#include "shell/win/module_values.h"
#include "shell/win/window_base.h"
#include "tests/pocketpc/win/pocket_ui.h"
#include "tests/support/win/sim_control.h"

using namespace pocketui;
using winui::pumpCountingQuit;
using winui::pumpCountingQuitFor;

namespace {

// What the frame asked for when it made each window (a CBT hook sees the request before the
// controls adjust their own styles).
struct Creation {
    HWND window;
    HWND parent;
    std::string className;
    DWORD style;
    int id, x, y, width, height;
};
std::vector<Creation>* creations = nullptr;
std::vector<HWND>* destructions = nullptr;

LRESULT CALLBACK recordWindows(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && creations) {
        const CREATESTRUCTW* cs = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
        Creation c{reinterpret_cast<HWND>(wParam), cs->hwndParent, "", static_cast<DWORD>(cs->style),
                   static_cast<int>(reinterpret_cast<INT_PTR>(cs->hMenu)), cs->x, cs->y, cs->cx, cs->cy};
        if (cs->lpszClass && HIWORD(reinterpret_cast<ULONG_PTR>(cs->lpszClass)))
            for (const wchar_t* p = cs->lpszClass; *p; ++p) c.className.push_back(static_cast<char>(*p));
        creations->push_back(c);
    }
    if (code == HCBT_DESTROYWND && destructions) destructions->push_back(reinterpret_cast<HWND>(wParam));
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A window standing in for another listener of the engine: records the states it is sent.
struct Listener {
    Listener() {
        static ATOM registered = [] {
            WNDCLASSW c = {};
            c.lpfnWndProc = &Listener::procedure;
            c.hInstance = GetModuleHandleW(nullptr);
            c.lpszClassName = L"PocketTestListener";
            return RegisterClassW(&c);
        }();
        (void)registered;
        window = CreateWindowExW(0, L"PocketTestListener", L"", WS_POPUP, 0, 0, 1, 1, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~Listener() { DestroyWindow(window); }
    static LRESULT CALLBACK procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<Listener*>(GetWindowLongPtrW(w, GWLP_USERDATA));
        if (self && m == WM_GPS_UPDATE) {
            self->states.push_back(reinterpret_cast<const PositionReport*>(lp)->state);
            if (destructions) destructions->push_back(w);  // the order against the panels' ends
            return 0;
        }
        return DefWindowProcW(w, m, wp, lp);
    }
    HWND window;
    std::vector<int> states;
};

bool sameRect(const RECT& r, int left, int top, int right, int bottom) {
    return r.left == left && r.top == top && r.right == right && r.bottom == bottom;
}

std::string tabText(HWND tabs, int index) {
    wchar_t text[64] = {};
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 63;
    SendMessageW(tabs, TCM_GETITEMW, index, reinterpret_cast<LPARAM>(&item));
    std::string s;
    for (const wchar_t* p = text; *p; ++p) s.push_back(static_cast<char>(*p));
    return s;
}

RECT tabOnScreen(HWND tabs, int index) {
    RECT r = {};
    SendMessageW(tabs, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
    MapWindowPoints(tabs, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class PocketFrame : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_BED();
        ASSERT_TRUE(SimControl::reset());
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES | ICC_BAR_CLASSES};
        InitCommonControlsEx(&controls);
        creations = &created;
        destructions = &destroyed;
        hook = SetWindowsHookExW(WH_CBT, &recordWindows, nullptr, GetCurrentThreadId());
        frame = std::make_unique<MainFrame>();
        ASSERT_TRUE(frame->initInstance(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""),
                                        SW_SHOWNORMAL));
        ASSERT_TRUE(
            pumpCountingQuit([&] { return IsWindowVisible(frame->window) != FALSE; }, 5000));
        pumpCountingQuitFor(100);
    }
    void TearDown() override {
        frame.reset();
        if (hook) UnhookWindowsHookEx(hook);
        creations = nullptr;
        destructions = nullptr;
        winui::takeQuitMessages();
        EXPECT_EQ(theEngine, nullptr);
    }

    const Creation* createdAs(HWND window) const {
        for (const Creation& c : created)
            if (c.window == window) return &c;
        return nullptr;
    }
    HWND menuBar() const {
        for (const Creation& c : created)
            if (c.className == "OrbiskCeButtonBar") return c.window;
        return nullptr;
    }
    bool statusActive() const {
        bool listening = false;
        for (int i = 0; i < theEngine->listenerCount; ++i)
            if (theEngine->listeners[i] == frame->statusPanel.window) listening = true;
        return listening && frame->statusPanel.renderer.backBuffer() != nullptr;
    }
    bool statusInactive() const {
        return theEngine->listenerCount == 0 && frame->statusPanel.renderer.backBuffer() == nullptr &&
               frame->statusPanel.renderer.fix() == nullptr;
    }
    bool showsSetup() const {
        return IsWindowVisible(frame->setupPanel.window) && !IsWindowVisible(frame->statusPanel.window);
    }
    bool showsStatus() const {
        return !IsWindowVisible(frame->setupPanel.window) && IsWindowVisible(frame->statusPanel.window);
    }

    std::vector<Creation> created;
    std::vector<HWND> destroyed;
    HHOOK hook = nullptr;
    std::unique_ptr<MainFrame> frame;
};

}  // namespace

TEST_F(PocketFrame, TakesTheDevicesScreenBelowTheNavigationBarAndLeavesRoomForTheMenuBar) {
    HWND w = frame->window;
    EXPECT_EQ(textOf(w), "Orbisk");
    EXPECT_EQ(classOf(w), "OrbiskClass");
    const Creation* asked = createdAs(w);
    ASSERT_NE(asked, nullptr);
    // The default place of the device's screen: 240 wide, from below the navigation bar down.
    EXPECT_EQ(asked->x, 0);
    EXPECT_EQ(asked->y, kCeNavigationBarHeight);
    EXPECT_EQ(asked->width, kCeScreenWidth);
    EXPECT_EQ(asked->height, kCeScreenHeight - kCeNavigationBarHeight);
    // No caption, no border, as asked with WS_VISIBLE alone.
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(w, GWL_STYLE));
    EXPECT_EQ(style & WS_CAPTION, 0u);
    EXPECT_EQ(style & WS_THICKFRAME, 0u);
    EXPECT_TRUE(style & WS_VISIBLE);
    // 26 pixels shorter, the same place and width.
    EXPECT_TRUE(sameRect(screenRect(w), 0, 26, 240, 294));

    WNDCLASSW attributes = {};
    ASSERT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), L"OrbiskClass", &attributes));
    EXPECT_EQ(attributes.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(attributes.lpfnWndProc, &windowProcedure);
    EXPECT_NE(attributes.hIcon, nullptr);
    EXPECT_EQ(attributes.hCursor, nullptr);
    EXPECT_EQ(attributes.hbrBackground, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(attributes.lpszMenuName, nullptr);
}

TEST_F(PocketFrame, HasTheShellMenuBarWithItsToolsButton) {
    HWND bar = menuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(IsWindowVisible(bar));
    EXPECT_EQ(GetWindow(bar, GW_OWNER), frame->window);
    EXPECT_TRUE(sameRect(screenRect(bar), 0, kCeScreenHeight - kCeMenuBarHeight, kCeScreenWidth,
                         kCeScreenHeight));
    HWND toolbar = findDescendant(bar, "ToolbarWindow32");
    ASSERT_NE(toolbar, nullptr);
    ASSERT_EQ(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0), 1);
    TBBUTTON button = {};
    ASSERT_TRUE(SendMessageW(toolbar, TB_GETBUTTON, 0, reinterpret_cast<LPARAM>(&button)));
    EXPECT_EQ(button.idCommand, IDM_POCKET_TOOLS);
    EXPECT_EQ(button.iBitmap, I_IMAGENONE);
    EXPECT_TRUE(button.fsState & TBSTATE_ENABLED);
    EXPECT_EQ(button.fsStyle, BTNS_DROPDOWN | BTNS_AUTOSIZE);
    wchar_t text[32] = {};
    SendMessageW(toolbar, TB_GETBUTTONTEXTW, IDM_POCKET_TOOLS, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"Tools");
    // The bar goes with the frame.
    frame.reset();
    EXPECT_FALSE(IsWindow(bar));
}

TEST_F(PocketFrame, HoldsBothPagesInItsTabControlWithTheTabsAtTheBottom) {
    HWND tabs = frame->tabs.window;
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(GetDlgItem(frame->window, IDC_POCKET_TABS), tabs);
    EXPECT_EQ(classOf(tabs), "SysTabControl32");
    const Creation* asked = createdAs(tabs);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->style, 0x50000002u);  // WS_CHILD | WS_VISIBLE | TCS_BOTTOM
    EXPECT_EQ(asked->id, 10110);
    // The client area when the frame was made: 240 x 294. The tab control is 26 shorter and
    // sticks out 3 pixels to the left.
    const int h = kCeScreenHeight - kCeNavigationBarHeight;
    EXPECT_EQ(asked->x, -3);
    EXPECT_EQ(asked->y, 0);
    EXPECT_EQ(asked->width, 243);
    EXPECT_EQ(asked->height, h - 26);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(tabText(tabs, 0), "Setup");
    EXPECT_EQ(tabText(tabs, 1), "GPS Status");
    // The tabs run along the bottom edge of the control.
    RECT tab0 = {}, control = {};
    SendMessageW(tabs, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&tab0));
    GetClientRect(tabs, &control);
    EXPECT_GT(tab0.top, control.bottom / 2);

    // Subclassed: our procedure in front, the control's own saved.
    EXPECT_NE(previousTabProcedure, nullptr);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(tabs, GWLP_WNDPROC)), &tabSubclassProcedure);

    // Both pages: children of the tab control, h - k - 28 high for a tab row k high, as wide as
    // the screen and starting at its left edge.
    const int k = frame->tabs.tabHeight();
    EXPECT_GT(k, 10);
    EXPECT_EQ(k, tab0.bottom - tab0.top);
    for (HWND page : {frame->setupPanel.window, frame->statusPanel.window}) {
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(GetParent(page), tabs);
        EXPECT_TRUE(GetWindowLongPtrW(page, GWL_STYLE) & WS_CHILD);
        RECT r = screenRect(page);
        MapWindowPoints(nullptr, tabs, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_TRUE(sameRect(r, 3, 0, 243, h - k - 28))
            << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        EXPECT_EQ(screenRect(page).left, 0);
    }
    EXPECT_EQ(classOf(frame->setupPanel.window), "GpsSetupWndClass");
    EXPECT_EQ(classOf(frame->statusPanel.window), "GpsStausWndClass");
}

TEST_F(PocketFrame, StartsOnTheSetupPageWithTheStatusPageHiddenAndNotListening) {
    ASSERT_NE(theEngine, nullptr);
    EXPECT_TRUE(showsSetup());
    EXPECT_TRUE(statusInactive());
    EXPECT_EQ(frame->tabs.focusedTab(), 0);
}

TEST_F(PocketFrame, ATabSelectionSwitchesThePagesAndTheStatusPanelsListening) {
    // Selected through the control, which notifies its parent as a tap does.
    SendMessageW(frame->tabs.window, TCM_SETCURFOCUS, 1, 0);
    EXPECT_EQ(frame->tabs.focusedTab(), 1);
    EXPECT_TRUE(showsStatus());
    EXPECT_TRUE(statusActive());
    SendMessageW(frame->tabs.window, TCM_SETCURFOCUS, 0, 0);
    EXPECT_TRUE(showsSetup());
    EXPECT_TRUE(statusInactive());

    // And by real taps on the tabs.
    const RECT status = tabOnScreen(frame->tabs.window, 1), setup = tabOnScreen(frame->tabs.window, 0);
    SetForegroundWindow(frame->window);
    tapAt((status.left + status.right) / 2, (status.top + status.bottom) / 2);
    EXPECT_TRUE(pumpCountingQuit([&] { return showsStatus(); }, 5000));
    EXPECT_TRUE(statusActive());
    tapAt((setup.left + setup.right) / 2, (setup.top + setup.bottom) / 2);
    EXPECT_TRUE(pumpCountingQuit([&] { return showsSetup(); }, 5000));
    EXPECT_TRUE(statusInactive());
}

TEST_F(PocketFrame, ANotificationFromAnotherControlOrOfAnotherKindChangesNothing) {
    // Tab 1 has the focus but no notification has come: the setup page still shows. Any
    // notification that made the frame look at the tabs would now switch.
    SendMessageW(frame->tabs.window, TCM_SETCURSEL, 1, 0);
    ASSERT_EQ(frame->tabs.focusedTab(), 1);
    ASSERT_TRUE(showsSetup());
    struct Case {
        WPARAM id;
        UINT_PTR headerId;
        UINT code;
    };
    const Case cases[] = {
        {10111, 10111, TCN_SELCHANGE},  // the setup panel's Open/Close id
        {10102, 10102, TCN_SELCHANGE},
        {0, 0, TCN_SELCHANGE},
        {10111, 10110, TCN_SELCHANGE},  // the header claims the tab control, the id does not
        {10110, 10110, TCN_SELCHANGING},
        {10110, 10110, TCN_KEYDOWN},
        {10110, 10110, NM_CLICK},
        {10110, 10110, 0},
    };
    for (const Case& c : cases) {
        NMHDR header = {frame->tabs.window, c.headerId, c.code};
        EXPECT_EQ(SendMessageW(frame->window, WM_NOTIFY, c.id, reinterpret_cast<LPARAM>(&header)), 0);
        EXPECT_TRUE(showsSetup()) << c.id << " " << c.code;
        EXPECT_TRUE(statusInactive()) << c.id << " " << c.code;
    }
    // The one that counts, made by hand just the same.
    NMHDR header = {frame->tabs.window, 10110, static_cast<UINT>(TCN_SELCHANGE)};
    EXPECT_EQ(SendMessageW(frame->window, WM_NOTIFY, 10110, reinterpret_cast<LPARAM>(&header)), 0);
    EXPECT_TRUE(showsStatus());
    EXPECT_TRUE(statusActive());
}

TEST_F(PocketFrame, ASettingsChangeGoesToTheShellAndLeavesTheFrameInPlace) {
    const RECT before = screenRect(frame->window);
    for (WPARAM setting : {kCeSettingSipInfo, static_cast<WPARAM>(SPI_SETWORKAREA), WPARAM{0}}) {
        EXPECT_EQ(SendMessageW(frame->window, WM_SETTINGCHANGE, setting, 0), 0);
        const RECT after = screenRect(frame->window);
        EXPECT_TRUE(sameRect(after, before.left, before.top, before.right, before.bottom));
    }
}

TEST_F(PocketFrame, OnlyItsOwnCommandsCloseIt) {
    for (WPARAM other : {WPARAM{IDM_POCKET_TOOLS}, WPARAM{IDS_POCKET_TOOLS}, WPARAM{2}, WPARAM{40002}}) {
        PostMessageW(frame->window, WM_COMMAND, other, 0);
        pumpCountingQuitFor(50);
        EXPECT_TRUE(IsWindow(frame->window)) << other;
    }
    EXPECT_EQ(winui::takeQuitMessages().count, 0);
    for (WORD command : {WORD{IDM_POCKET_QUIT}, WORD{IDM_POCKET_EXIT}}) {
        if (!frame->window || !IsWindow(frame->window)) {
            frame = std::make_unique<MainFrame>();
            ASSERT_TRUE(frame->initInstance(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOWNORMAL));
        }
        HWND w = frame->window;
        PostMessageW(w, WM_COMMAND, command, 0);
        // The window closes itself through WM_CLOSE; the loop's quit message follows with 0.
        EXPECT_TRUE(pumpCountingQuit([&] { return !IsWindow(w); }, 5000)) << command;
        const winui::QuitTally quits = winui::takeQuitMessages();
        EXPECT_GE(quits.count, 1) << command;
        EXPECT_EQ(quits.lastCode, 0) << command;
        EXPECT_EQ(theEngine, nullptr);
        EXPECT_EQ(frame->setupPanel.window, nullptr);
        EXPECT_EQ(frame->statusPanel.window, nullptr);
    }
}

TEST_F(PocketFrame, EndsWithThePanelsFirstThenClosesAndDeletesTheEngine) {
    ASSERT_TRUE(SimControl::commandOk("port COM2 silent"));
    ASSERT_EQ(theEngine->open(L"COM2:", 4800, 0), 1);
    Listener other;
    ASSERT_EQ(theEngine->addListener(other.window), 1);
    // The status page listening too, so that its leaving shows in the order.
    SendMessageW(frame->tabs.window, TCM_SETCURFOCUS, 1, 0);
    ASSERT_TRUE(statusActive());
    HWND setup = frame->setupPanel.window, status = frame->statusPanel.window, tabs = frame->tabs.window;
    destroyed.clear();
    DestroyWindow(frame->window);

    // Setup panel, status panel, then the engine's closing report to whoever still listens
    // (the status panel no longer does).
    auto at = [&](HWND w) {
        for (size_t i = 0; i < destroyed.size(); ++i)
            if (destroyed[i] == w) return static_cast<int>(i);
        return -1;
    };
    ASSERT_GE(at(setup), 0);
    EXPECT_LT(at(setup), at(status));
    EXPECT_LT(at(status), at(other.window));
    EXPECT_FALSE(IsWindow(tabs));
    ASSERT_FALSE(other.states.empty());
    EXPECT_EQ(other.states.back(), ReportClosed);
    EXPECT_EQ(theEngine, nullptr);
    EXPECT_EQ(frame->setupPanel.window, nullptr);
    EXPECT_EQ(frame->statusPanel.window, nullptr);
    const winui::QuitTally quits = winui::takeQuitMessages();
    EXPECT_GE(quits.count, 1);
    EXPECT_EQ(quits.lastCode, 0);
    // The port is free again: the engine let it go.
    EXPECT_EQ(SimControl::status("COM2", "open"), "0");
}

// Closing the receiver waits for its reader and serves the messages other threads (or
// programs) send meanwhile; a WM_CLOSE sent then must not end the frame, and so delete the
// engine, inside the close. The frame ends once the close is over.
TEST_F(PocketFrame, AWindowCloseSentDuringCloseGpsEndsTheFrameAfterIt) {
    ASSERT_TRUE(SimControl::commandOk("port COM2 scenario rate=4800"));
    HWND openClose = frame->setupPanel.control(SetupControl::OpenClose);
    ASSERT_NE(openClose, nullptr);
    SendMessageW(frame->setupPanel.control(SetupControl::PortList), CB_SETCURSEL, 1, 0);  // COM2:
    SendMessageW(openClose, BM_CLICK, 0, 0);
    ASSERT_TRUE(theEngine && theEngine->isOpen());
    pumpCountingQuitFor(300);
    HWND window = frame->window;
    std::thread other([window] { SendMessageW(window, WM_CLOSE, 0, 0); });
    // Without serving anything: the send waits for this thread before the close begins, and is
    // served inside it.
    EXPECT_TRUE(winui::waitForSendToThisThread());
    SendMessageW(openClose, BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindow(window)) << "the frame ended inside the close";
    EXPECT_NE(theEngine, nullptr);
    EXPECT_EQ(SimControl::status("COM2", "open"), "0");
    other.join();
    EXPECT_TRUE(pumpCountingQuit([&] { return !IsWindow(window); }, 5000));
    EXPECT_EQ(theEngine, nullptr);
    const winui::QuitTally quits = winui::takeQuitMessages();
    EXPECT_GE(quits.count, 1);
    EXPECT_EQ(quits.lastCode, 0);
}

TEST_F(PocketFrame, ASecondStartFindsTheFirstByClassAndTitleAndBringsItForward) {
    Listener elsewhere;
    ShowWindow(elsewhere.window, SW_SHOWNORMAL);
    SetForegroundWindow(elsewhere.window);
    ASSERT_EQ(GetForegroundWindow(), elsewhere.window);
    MainFrame second;
    EXPECT_FALSE(second.initInstance(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOWNORMAL));
    EXPECT_EQ(second.window, nullptr);
    EXPECT_EQ(GetForegroundWindow(), frame->window);
}

TEST_F(PocketFrame, TheSetupPagesLogShowsTheLinesItHoldsWhileTheyStream) {
    HWND log = GetDlgItem(frame->setupPanel.window, 10121);
    ASSERT_NE(log, nullptr);
    ASSERT_TRUE(SimControl::commandOk("port COM2 scenario rate=4800 fast"));
    ASSERT_EQ(theEngine->open(L"COM2:", 4800, 0), 1);
    theEngine->port()->logWindow = log;
    SetForegroundWindow(frame->window);
    // Enough lines that the list has scrolled many times over.
    ASSERT_TRUE(pumpCountingQuit([&] { return SendMessageW(log, LB_GETCOUNT, 0, 0) > 60; }, 30000));
    theEngine->close();
    pumpCountingQuitFor(300);
    // What the list shows now must be what it shows when painted afresh.
    const Pixels shown = clientPixels(log);
    InvalidateRect(log, nullptr, TRUE);
    UpdateWindow(log);
    pumpCountingQuitFor(100);
    const Pixels fresh = clientPixels(log);
    const Box stale = differences(shown, fresh, 0, 0, shown.width, shown.height);
    EXPECT_TRUE(stale.empty()) << stale.count << " pixels stale in rows " << stale.top << " to " << stale.bottom;
    EXPECT_GT(SendMessageW(log, LB_GETTOPINDEX, 0, 0), 50);
}
