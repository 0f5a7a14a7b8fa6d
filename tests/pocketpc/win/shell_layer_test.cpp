// The Pocket PC shell layer under Wine with real windows: the menu bar made from a
// description, settings changes, key events and the activity they stand for, the device's
// screen for top-level windows and the foreground idiom.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <thread>
#include <vector>

#include "celayer/win/ce_input.h"
#include "celayer/win/ce_menubar.h"
#include "celayer/win/ce_menubar_buttons.h"
#include "celayer/win/ce_screen.h"
#include "celayer/win/ce_shell.h"
#include "celayer/win/ce_shell_settings.h"
#include "shell/resource_ids.h"
#include "tests/pocketpc/win/pocket_ui.h"
#include "tests/support/win/input_watch.h"

using namespace pocketui;
using winui::pumpCountingQuit;
using winui::pumpCountingQuitFor;

namespace {

// Ids of the bar descriptions that belong to these tests alone. kBarPlainButton builds a bar; the
// other three are expected to be refused, kBarShort as invalid data and kBarNoMenu and kBarNoPopup
// as a resource not found. request() names the test executable's own module, so the descriptions
// are looked up there.
constexpr UINT kBarNoMenu = 9001, kBarNoPopup = 9002, kBarPlainButton = 9003, kBarShort = 9004;

// A top-level window that records the commands it receives.
class Owner {
public:
    // The default window takes rows 26 to 294 (26 + 268) of the 320-row screen, so it starts below
    // the navigation bar and leaves the bottom 26 rows uncovered.
    explicit Owner(DWORD style = WS_POPUP | WS_VISIBLE) {
        // The initializer of a function-local static runs once, so any number of Owner objects
        // share one registration; registering the same class name a second time would fail. Tests
        // that create raw windows of this class need an Owner constructed first.
        static ATOM registered = [] {
            WNDCLASSW c = {};
            c.lpfnWndProc = &Owner::procedure;
            c.hInstance = GetModuleHandleW(nullptr);
            c.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
            c.lpszClassName = L"PocketTestOwner";
            return RegisterClassW(&c);
        }();
        (void)registered;
        // The object's own address travels as the creation parameter, and procedure() picks it up
        // in WM_NCCREATE. The object must therefore stay at one address while its window lives.
        window = CreateWindowExW(0, L"PocketTestOwner", L"owner", style, 0, 26, 240, 268, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), this);
    }
    // A test may already have destroyed the window to watch what goes with it, hence the check
    // before destroying.
    ~Owner() {
        if (IsWindow(window)) DestroyWindow(window);
    }
    // Messages find their object through the window's user data. That is still zero for messages
    // sent before WM_NCCREATE, and stays null for windows created with a null parameter; both
    // cases fall through to DefWindowProcW and record nothing.
    static LRESULT CALLBACK procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_NCCREATE)
            SetWindowLongPtrW(w, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
        auto* self = reinterpret_cast<Owner*>(GetWindowLongPtrW(w, GWLP_USERDATA));
        if (self && m == WM_COMMAND) {
            // Only the command id in the low word is kept; the notification code in the high word
            // is dropped. Commands are appended in order of arrival, so a duplicate shows up as a
            // second entry.
            self->commands.push_back(LOWORD(wp));
            return 0;
        }
        return DefWindowProcW(w, m, wp, lp);
    }
    HWND window;
    std::vector<int> commands;
};

// Builds a request that is valid as far as its size goes. Zero-initialization leaves menuBar null,
// which the refusal test relies on to show that a failed call stored no window there.
SHMENUBARINFO request(HWND parent, UINT id) {
    SHMENUBARINFO info = {};
    info.size = sizeof info;
    info.parent = parent;
    info.toolBarId = id;
    info.resourceInstance = GetModuleHandleW(nullptr);
    return info;
}

// Reads an item by position, not by id, so separators can be asked for as well. The text is cut at
// 63 characters and narrowed one character at a time, which is right for ASCII labels only. An
// item without text gives an empty string.
std::string menuText(HMENU menu, int index) {
    wchar_t text[64] = {};
    GetMenuStringW(menu, static_cast<UINT>(index), text, 63, MF_BYPOSITION);
    std::string s;
    for (const wchar_t* p = text; *p; ++p) s.push_back(static_cast<char>(*p));
    return s;
}

// On a thread of its own, while the UI thread is in the pop-up's modal loop: finds the pop-up
// menu window of this process, reads its items and taps item `choose`.
struct PopupPicker {
    // The thread is started in the constructor's body, after all member initializers have run.
    // Started from the initializer list, it could write results that the later members'
    // initializers then overwrite, since thread is declared first.
    PopupPicker(int choose) {
        thread = std::thread([this, choose] {
            const DWORD start = GetTickCount();
            // Polls for up to ten seconds, less than the fifteen the test pumps for, so a pop-up
            // that never opens ends the thread with picked still false. The unsigned subtraction
            // stays right when the tick count wraps.
            while (GetTickCount() - start < 10000) {
                auto menus = topLevelWindows(GetCurrentProcessId(), "#32768");
                if (!menus.empty()) {
                    HWND popup = menus.front();
                    // This message crosses threads: it is answered only while the UI thread
                    // handles messages, which it does inside the pop-up's modal loop.
                    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
                    if (menu) {
                        count = GetMenuItemCount(menu);
                        // count keeps the menu's real size, while the arrays hold four entries, so
                        // the loop stops at whichever is smaller.
                        for (int i = 0; i < count && i < 4; ++i) {
                            texts[i] = menuText(menu, i);
                            separator[i] = (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) != 0;
                            ids[i] = static_cast<int>(GetMenuItemID(menu, i));
                        }
                        placed = screenRect(popup);
                        RECT item = {};
                        // With a null window and a pop-up menu, the rectangle comes back in screen
                        // coordinates, ready for the tap at its centre.
                        GetMenuItemRect(nullptr, menu, static_cast<UINT>(choose), &item);
                        Sleep(100);
                        tapAt((item.left + item.right) / 2, (item.top + item.bottom) / 2);
                        // Set last, so true means the items were read and the tap was made. The
                        // other fields are plain data and may be read only after the thread is
                        // joined.
                        picked = true;
                        return;
                    }
                }
                Sleep(20);
            }
        });
    }
    // Joins even when a failed assertion leaves the test early; destroying a std::thread that is
    // still joinable would terminate the process.
    ~PopupPicker() {
        if (thread.joinable()) thread.join();
    }
    // Call this after pumping, not in place of it: while the UI thread waits here it handles no
    // messages, and the picker may still need an answer from it. The join also makes the picker's
    // results visible to the caller.
    void finish() {
        if (thread.joinable()) thread.join();
    }
    std::thread thread;
    std::atomic<bool> picked{false};
    int count = 0;
    std::string texts[4];
    bool separator[4] = {};
    int ids[4] = {};
    RECT placed = {};
};

// TB_GETRECT looks the button up by command id, so the caller needs no index. Mapping two points
// converts the rectangle's two corners together from toolbar to screen coordinates.
RECT buttonOnScreen(HWND toolbar, int command) {
    RECT r = {};
    SendMessageW(toolbar, TB_GETRECT, command, reinterpret_cast<LPARAM>(&r));
    MapWindowPoints(toolbar, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace

TEST(ShellMenuBar, MadeFromTheDescriptionAtTheBottomOfTheScreenAndOwnedByItsWindow) {
    Owner owner;
    SHMENUBARINFO info = request(owner.window, IDR_POCKET_MENU_BAR);
    ASSERT_TRUE(SHCreateMenuBar(&info));
    ASSERT_NE(info.menuBar, nullptr);
    EXPECT_TRUE(IsWindowVisible(info.menuBar));
    EXPECT_EQ(GetWindow(info.menuBar, GW_OWNER), owner.window);
    const RECT bar = screenRect(info.menuBar);
    EXPECT_EQ(bar.left, 0);
    EXPECT_EQ(bar.top, kCeScreenHeight - kCeMenuBarHeight);
    EXPECT_EQ(bar.right, kCeScreenWidth);
    EXPECT_EQ(bar.bottom, kCeScreenHeight);
    // Shown without taking the activation away from its window.
    EXPECT_NE(GetActiveWindow(), info.menuBar);
    HWND toolbar = GetDlgItem(info.menuBar, kCeButtonBarToolbarId);
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(classOf(toolbar), "ToolbarWindow32");
    EXPECT_EQ(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0), 1);
    const RECT tools = buttonOnScreen(toolbar, IDM_POCKET_TOOLS);
    EXPECT_GT(tools.right - tools.left, 20);
    EXPECT_GE(tools.top, bar.top);
    EXPECT_LE(tools.bottom, bar.bottom);
    // Destroying an owner destroys the windows it owns, so the bar must vanish without a call of
    // its own.
    DestroyWindow(owner.window);
    EXPECT_FALSE(IsWindow(info.menuBar));
}

TEST(ShellMenuBar, TappingToolsOpensThePopupAboveItAndTheChoiceGoesToTheOwner) {
    Owner owner;
    SHMENUBARINFO info = request(owner.window, IDR_POCKET_MENU_BAR);
    ASSERT_TRUE(SHCreateMenuBar(&info));
    HWND toolbar = GetDlgItem(info.menuBar, kCeButtonBarToolbarId);
    const RECT tools = buttonOnScreen(toolbar, IDM_POCKET_TOOLS);
    SetForegroundWindow(owner.window);
    struct Round {
        int choose;
        int command;
    };
    // Item 1 is the separator, so the two rounds tap items 0 and 2, the first and the last of the
    // three.
    for (const Round round : {Round{0, IDM_POCKET_ABOUT}, Round{2, IDM_POCKET_EXIT}}) {
        owner.commands.clear();
        // The picker must be running before the tap. Once the pop-up opens, this thread stays in
        // its modal loop inside the pump and could not start anything that would close it.
        PopupPicker picker(round.choose);
        tapAt((tools.left + tools.right) / 2, (tools.top + tools.bottom) / 2);
        // The pop-up's loop runs inside this pump, until the picker's tap ends it.
        EXPECT_TRUE(pumpCountingQuit([&] { return !owner.commands.empty(); }, 15000))
            << round.choose;
        picker.finish();
        ASSERT_TRUE(picker.picked);
        EXPECT_EQ(picker.count, 3);
        EXPECT_EQ(picker.texts[0], "About...");
        EXPECT_EQ(picker.ids[0], IDM_POCKET_ABOUT);
        EXPECT_TRUE(picker.separator[1]);
        EXPECT_EQ(picker.texts[2], "Exit");
        EXPECT_EQ(picker.ids[2], IDM_POCKET_EXIT);
        // Above the bar, from the button's left edge.
        EXPECT_LE(picker.placed.bottom, tools.top + 1);
        EXPECT_EQ(picker.placed.left, tools.left);
        ASSERT_EQ(owner.commands.size(), 1u);
        EXPECT_EQ(owner.commands[0], round.command);
    }
}

TEST(ShellMenuBar, APlainButtonSendsItsCommandToTheOwner) {
    Owner owner;
    SHMENUBARINFO info = request(owner.window, kBarPlainButton);
    ASSERT_TRUE(SHCreateMenuBar(&info));
    HWND toolbar = GetDlgItem(info.menuBar, kCeButtonBarToolbarId);
    const RECT button = buttonOnScreen(toolbar, IDM_POCKET_ABOUT);
    SetForegroundWindow(owner.window);
    tapAt((button.left + button.right) / 2, (button.top + button.bottom) / 2);
    EXPECT_TRUE(pumpCountingQuit([&] { return !owner.commands.empty(); }, 5000));
    // Pumps on after the first command, so a second one sent by the same tap would be recorded and
    // break the count of one.
    pumpCountingQuitFor(200);
    ASSERT_EQ(owner.commands.size(), 1u);
    EXPECT_EQ(owner.commands[0], IDM_POCKET_ABOUT);
}

// Each case spoils one thing and leaves the rest of the request usable, so the expected error can
// be traced to that one cause.
TEST(ShellMenuBar, RefusesARequestOrDescriptionItCannotServe) {
    Owner owner;
    struct Case {
        const char* what;
        DWORD size;
        bool parent;
        UINT id;
        DWORD error;
    };
    const Case cases[] = {
        {"size of another record", 40, true, IDR_POCKET_MENU_BAR, ERROR_INVALID_PARAMETER},
        {"no parent window", sizeof(SHMENUBARINFO), false, IDR_POCKET_MENU_BAR, ERROR_INVALID_PARAMETER},
        {"no such description", sizeof(SHMENUBARINFO), true, 9999, ERROR_INVALID_DATA},
        {"description shorter than it says", sizeof(SHMENUBARINFO), true, kBarShort, ERROR_INVALID_DATA},
        {"its menu is missing", sizeof(SHMENUBARINFO), true, kBarNoMenu, ERROR_RESOURCE_NOT_FOUND},
        {"its pop-up is missing", sizeof(SHMENUBARINFO), true, kBarNoPopup, ERROR_RESOURCE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SHMENUBARINFO info = request(c.parent ? owner.window : nullptr, c.id);
        info.size = c.size;
        // Clears the error first, so a code left over from an earlier case cannot pass for this
        // one's.
        SetLastError(0);
        EXPECT_FALSE(SHCreateMenuBar(&info)) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
        EXPECT_EQ(info.menuBar, nullptr) << c.what;
    }
    EXPECT_FALSE(SHCreateMenuBar(nullptr));
    // After all the refusals no bar window may remain, including from cases that fail only once
    // the description has been read.
    EXPECT_TRUE(topLevelWindows(GetCurrentProcessId(), "OrbiskCeButtonBar").empty());
}

TEST(ShellSettings, ChecksTheCallAndMovesNothingSinceTheInputPanelStaysDown) {
    Owner owner;
    const RECT before = screenRect(owner.window);
    SHACTIVATEINFO info = {};
    info.size = sizeof info;
    // Starts from 1 so that the 0 expected below proves the call wrote the field.
    info.sipUp = 1;
    EXPECT_TRUE(SHHandleWMSettingChange(owner.window, kCeSettingSipInfo, 0, &info));
    EXPECT_EQ(info.sipUp, 0u);
    EXPECT_TRUE(SHHandleWMSettingChange(owner.window, SPI_SETWORKAREA, 0, &info));
    const RECT after = screenRect(owner.window);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_EQ(after.right, before.right);

    SHACTIVATEINFO wrong = {};
    // Four bytes too many must be refused just like a missing record or a missing window.
    wrong.size = sizeof wrong + 4;
    EXPECT_FALSE(SHHandleWMSettingChange(owner.window, kCeSettingSipInfo, 0, &wrong));
    EXPECT_FALSE(SHHandleWMSettingChange(owner.window, kCeSettingSipInfo, 0, nullptr));
    EXPECT_FALSE(SHHandleWMSettingChange(nullptr, kCeSettingSipInfo, 0, &info));
}

TEST(CeKeyEvents, TheSilentFlagIsDroppedAndTheSharedOnesKept) {
    struct Case {
        DWORD ce, win32;
    };
    // Worked through: 0x0F has the four lowest bits set and only the extended-key bit (1) and the
    // key-up bit (2) come out, giving 3. 0xFFFFFFF8 has neither of those, so every higher bit must
    // be dropped and the result is 0.
    for (const Case c : {Case{0, 0}, Case{kCeKeyEventSilent, 0},
                         Case{kCeKeyEventSilent | kCeKeyEventKeyUp, KEYEVENTF_KEYUP},
                         Case{kCeKeyEventExtendedKey, KEYEVENTF_EXTENDEDKEY},
                         Case{0x0F, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP},
                         Case{0xFFFFFFF8u, 0}})
        EXPECT_EQ(ceToWin32KeyEventFlags(c.ce), c.win32) << c.ce;
    // In Win32 the flag KEYEVENTF_UNICODE changes how the event is read, so the silent flag must
    // not turn into it.
    EXPECT_NE(ceToWin32KeyEventFlags(kCeKeyEventSilent) & KEYEVENTF_UNICODE, static_cast<DWORD>(KEYEVENTF_UNICODE));
}

// Virtual key 1 names the left mouse button, no key: on the device a key event of it only
// counts as the user's activity. On Win32 it must not leave that button held for every window
// on the desktop, nor any key; what reaches the system is a mouse move by nothing, which Win32
// counts as input. A key's own event reaches the system as that key, silently.
TEST(CeKeyEvents, TheLeftButtonsKeyIsActivityAloneAndAKeyIsTheKeyItself) {
    Owner owner;
    SetForegroundWindow(owner.window);
    winui::InputWatch input;
    ASSERT_TRUE(input.installed());
    struct Case {
        const char* what;
        BYTE key;
        DWORD ceFlags;
        int activitySignals, keyDowns, keyUps;
    };
    // The three numbers are the expected activity signals, key-downs and key-ups. Virtual key 1
    // gives one activity signal for down and up alike and no key event; F24 gives its own key
    // event and no activity signal.
    const Case cases[] = {
        {"the silent key-down of virtual key 1", VK_LBUTTON, kCeKeyEventSilent, 1, 0, 0},
        {"its key-up", VK_LBUTTON, kCeKeyEventSilent | kCeKeyEventKeyUp, 1, 0, 0},
        {"a silent key-down of F24", VK_F24, kCeKeyEventSilent, 0, 1, 0},
        {"its key-up", VK_F24, kCeKeyEventSilent | kCeKeyEventKeyUp, 0, 0, 1},
    };
    for (const Case& c : cases) {
        input.clear();
        // The tick count advances in steps of up to about 16 ms. Waiting 20 ms puts the previous
        // case's input before the time taken next, so it cannot satisfy the last-input check
        // below.
        Sleep(20);
        const DWORD sent = GetTickCount();
        const auto seen = [&] {
            return input.activitySignals() + input.keyDowns(c.key) + input.keyUps(c.key);
        };
        // From another thread, as the hook's own thread would be called back while it injects.
        // Wine passes over a low-level hook that has not answered within two seconds, and a
        // loaded machine can keep this thread from answering that long: the event still went to
        // the system, only unrecorded. So an event the hook did not see is injected once or
        // twice more; what each one that is seen looks like stays checked below.
        for (int attempt = 0; attempt < 3 && seen() == 0; ++attempt) {
            const BYTE key = c.key;
            const DWORD flags = c.ceFlags;
            // The thread is detached and may outlive this round, so it captures copies of the key
            // and flags and no references.
            std::thread([key, flags] { ceKeybdEvent(key, 0, flags, 0); }).detach();
            pumpCountingQuit([&] { return seen() >= 1; }, 3000);
        }
        // Keeps pumping after the first event was seen, so that an unwanted extra one is counted
        // before the exact comparisons.
        pumpCountingQuitFor(200);
        EXPECT_EQ(input.activitySignals(), c.activitySignals) << c.what;
        EXPECT_EQ(input.keyDowns(c.key), c.keyDowns) << c.what;
        EXPECT_EQ(input.keyUps(c.key), c.keyUps) << c.what;
        EXPECT_EQ(input.unusual(), 0) << c.what;
        // No window reads the left button held, and the event counted as input.
        EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0) << c.what;
        LASTINPUTINFO last = {sizeof last, 0};
        ASSERT_TRUE(GetLastInputInfo(&last));
        // The signed difference of the two tick counts stays correct across a wrap; zero is
        // allowed because both may fall in the same tick.
        EXPECT_GE(static_cast<LONG>(last.dwTime - sent), 0) << c.what;
    }
}

TEST(CeScreen, ATopLevelWindowGetsTheScreenBelowTheNavigationBarAndStaysPlain) {
    const RECT area = ceWorkArea();
    EXPECT_EQ(area.left, 0);
    EXPECT_EQ(area.top, kCeNavigationBarHeight);
    EXPECT_EQ(area.right, kCeScreenWidth);
    EXPECT_EQ(area.bottom, kCeScreenHeight);
    // Win32 gives a window that is neither child nor pop-up a caption of its own accord. Adding
    // WS_POPUP to a bare style prevents that, while a style that asks for a caption, a border or a
    // child window passes through unchanged.
    EXPECT_EQ(ceTopLevelStyle(WS_VISIBLE), static_cast<DWORD>(WS_VISIBLE | WS_POPUP));
    EXPECT_EQ(ceTopLevelStyle(WS_VISIBLE | WS_CAPTION), static_cast<DWORD>(WS_VISIBLE | WS_CAPTION));
    EXPECT_EQ(ceTopLevelStyle(WS_CHILD), static_cast<DWORD>(WS_CHILD));
    EXPECT_EQ(ceTopLevelStyle(WS_BORDER), static_cast<DWORD>(WS_BORDER));

    // Exists to have the window class registered before the raw windows below use it, and is
    // created without WS_VISIBLE.
    Owner classHolder(WS_POPUP);
    // With all four values left to the default, the window must fill the work area: rows 26 to 320
    // and columns 0 to 240. The client height of 294 equals 320 - 26, so no row goes to a frame or
    // caption.
    HWND window = ceCreateWindowEx(0, L"PocketTestOwner", L"plain", WS_VISIBLE, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    const RECT placed = screenRect(window);
    EXPECT_EQ(placed.left, 0);
    EXPECT_EQ(placed.top, 26);
    EXPECT_EQ(placed.right, 240);
    EXPECT_EQ(placed.bottom, 320);
    RECT client = {};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 240);
    EXPECT_EQ(client.bottom, 294);
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE) & WS_CAPTION, 0);
    // A window that names its place keeps it.
    HWND placedWindow = ceCreateWindowEx(0, L"PocketTestOwner", L"placed", WS_VISIBLE, 10, 40, 100,
                                         50, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    EXPECT_EQ(screenRect(placedWindow).left, 10);
    EXPECT_EQ(screenRect(placedWindow).bottom, 90);
    DestroyWindow(placedWindow);
    DestroyWindow(window);
}

TEST(CeScreen, TheForegroundIdiomBringsTheWindowOrItsForemostOwnedWindowForward) {
    Owner frame, elsewhere;
    HWND owned = CreateWindowExW(0, L"PocketTestOwner", L"owned", WS_POPUP | WS_VISIBLE, 20, 60, 100,
                                 100, frame.window, nullptr, GetModuleHandleW(nullptr), nullptr);
    // The order matters: the owned window is activated first, then an unrelated window takes the
    // foreground, so both calls below have something to bring back.
    SetForegroundWindow(owned);  // the owned window was the last of the two to be active
    SetForegroundWindow(elsewhere.window);
    ASSERT_EQ(GetForegroundWindow(), elsewhere.window);
    // The idiom sets the lowest bit of the window handle. With the bit, the owned window that was
    // last active comes forward; with the bare handle further down, the frame itself does.
    HWND withBit = reinterpret_cast<HWND>(reinterpret_cast<ULONG_PTR>(frame.window) | 1);
    EXPECT_TRUE(ceSetForegroundWindow(withBit));
    EXPECT_EQ(GetForegroundWindow(), owned);
    SetForegroundWindow(elsewhere.window);
    EXPECT_TRUE(ceSetForegroundWindow(frame.window));
    EXPECT_EQ(GetForegroundWindow(), frame.window);
    EXPECT_FALSE(ceSetForegroundWindow(nullptr));
    // The value 1 is the bit with no window behind it, so it must fail just as null does.
    EXPECT_FALSE(ceSetForegroundWindow(reinterpret_cast<HWND>(1)));
    DestroyWindow(owned);
}
