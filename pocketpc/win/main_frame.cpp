/*
 * Runs the main window of the Pocket PC program, from the claim that keeps a second copy from
 * starting to the message loop. Startup loads the names, takes the claim, registers the class and
 * creates the frame; WM_CREATE arrives inside that creation call and builds the engine, the tab
 * control and the two pages. Only afterwards is the menu bar made and the frame shortened for it.
 * From then on handleMessage passes each message to its handler: tab notifications swap the pages,
 * and quitting goes through WM_CLOSE to WM_DESTROY.
 */
#include "pocketpc/win/main_frame.h"

#include <commctrl.h>

#include <new>

#include "celayer/win/ce_menubar.h"
#include "celayer/win/ce_screen.h"
#include "celayer/win/ce_shell_settings.h"
#include "engine/gps_engine.h"
#include "pocketpc/frame_layout.h"
#include "shell/resource_ids.h"
#include "shell/win/about_dialog.h"
#include "shell/win/first_copy.h"
#include "shell/win/message_loop.h"
#include "shell/win/module_values.h"

namespace {

// The class name and the title are loaded into buffers of this many UTF-16 units.
constexpr int kNameCapacity = 256;

// The claim a copy of this program takes before it makes its frame.
constexpr TCHAR kFirstCopyName[] = TEXT("OrbiskPocketFirstCopy");

// The frame asks for nothing but to be visible: no caption, no border, the default place.
constexpr DWORD kFrameStyle = WS_VISIBLE;

static_assert(pocketframe::kMenuBarHeight == kCeMenuBarHeight, "the shell's menu bar");
static_assert(pocketframe::kTabSelectionChanged == static_cast<int>(TCN_SELCHANGE),
              "the tab control's notification");

pocketframe::Rect toLayout(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
RECT toRect(const pocketframe::Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace

// The handle can outlive its window, since a normal close has already destroyed it, so IsWindow is
// asked before destroying.
MainFrame::~MainFrame() {
    if (window && IsWindow(window)) DestroyWindow(window);
}

// Returns false both when another copy is running and when the frame cannot be created; the caller
// then ends without a message loop.
bool MainFrame::initInstance(HINSTANCE instance, LPWSTR, int showCommand) {
    theInstance = instance;
    TCHAR className[kNameCapacity] = {};
    TCHAR title[kNameCapacity] = {};
    LoadString(instance, IDS_POCKET_CLASS_NAME, className, kNameCapacity);
    LoadString(instance, IDS_POCKET_TITLE, title, kNameCapacity);

    const RunningCopy running = firstCopy.take(kFirstCopyName, className, title);
    if (running.found) {
        // The lowest bit brings the copy's own dialogs forward with it.
        const ULONG_PTR frame = reinterpret_cast<ULONG_PTR>(running.frame);
        // A copy can be found without a frame handle; this start then ends without bringing
        // anything forward. Null is tested before the bit is set, because 0 | 1 would pass as a
        // handle.
        if (frame) ceSetForegroundWindow(reinterpret_cast<HWND>(frame | 1));
        return false;
    }

    // The Pocket PC frame's class has the panels' attributes. A failed registration shows up
    // as the creation failure below.
    registerPanelClass(instance, className);
    // The last argument hands this object to the window. WM_CREATE is sent before the call
    // returns, and onCreate already uses the window member, so it must be set by then.
    if (!ceCreateWindowEx(0, className, title, kFrameStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this))
        return false;

    // CW_USEDEFAULT left the place to the system, so it is read back. A frame from top 26 to
    // bottom 320 is 294 high and becomes 268; without a menu bar it keeps its full height.
    RECT placed = {};
    GetWindowRect(window, &placed);
    if (createMenuBar(IDR_POCKET_MENU_BAR)) {
        const pocketframe::Rect shorter = pocketframe::frameBesideMenuBar(toLayout(placed));
        MoveWindow(window, shorter.left, shorter.top, shorter.width(), shorter.height(), FALSE);
    }
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    return true;
}

bool MainFrame::createMenuBar(int menuBarId) {
    SHMENUBARINFO info = {};
    info.size = sizeof info;
    info.parent = window;
    info.flags = 0;
    info.toolBarId = static_cast<UINT>(menuBarId);
    info.resourceInstance = theInstance;
    info.bitmapId = 0;
    info.bitmapCount = 0;
    return SHCreateMenuBar(&info) != FALSE;
}

LRESULT MainFrame::handleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            return onCreate();
        // A refusal from frameMayEnd swallows the message and the window stays. Otherwise the
        // default handling destroys it, which brings WM_DESTROY.
        case WM_CLOSE:
            if (!frameMayEnd(hwnd)) return 0;
            return DefWindowProc(hwnd, message, wParam, lParam);
        case WM_TIMER:
            if (retryFrameEnd(hwnd, wParam)) return 0;
            return DefWindowProc(hwnd, message, wParam, lParam);
        case WM_DESTROY:
            onDestroy();
            return 0;
        case WM_PAINT:
            onPaint();
            return 0;
        case WM_SETTINGCHANGE:
            onSettingChange(wParam, lParam);
            return 0;
        case WM_NOTIFY:
            return onNotify(wParam, reinterpret_cast<const NMHDR*>(lParam));
        case WM_COMMAND:
            // The high word, which tells a menu choice from an accelerator, is dropped, so both
            // run the same command.
            onCommand(LOWORD(wParam));
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

LRESULT MainFrame::onCreate() {
    theEngine = new (std::nothrow) GpsEngine;

    // This is the client area before initInstance shortens the frame. No WM_SIZE case lays it out
    // again, so the layout rules must allow for the menu bar themselves.
    RECT clientRect = {};
    GetClientRect(window, &clientRect);
    const pocketframe::Rect client = toLayout(clientRect);
    const pocketframe::Rect tabPlace = pocketframe::tabControlRect(client);
    tabs.create(theInstance, window, IDC_POCKET_TABS, tabPlace.left, tabPlace.top,
                tabPlace.width(), tabPlace.height());
    tabs.insertTab(pocketframe::kSetupTab, TEXT("Setup"));
    tabs.insertTab(pocketframe::kStatusTab, TEXT("GPS Status"));

    const RECT page = toRect(pocketframe::pageRect(client, tabs.tabHeight()));
    // The pages are children of the tab control, so it has to exist first.
    setupPanel.create(theInstance, tabs.window, page);
    ShowWindow(setupPanel.window, SW_SHOWNORMAL);
    statusPanel.create(theInstance, tabs.window, page);
    // Hidden, without renderer resources and not listening until its tab is chosen.
    statusPanel.activate(SW_HIDE);
    return 0;
}

void MainFrame::onDestroy() { endFrame({&setupPanel, &statusPanel}); }

void MainFrame::onPaint() {
    // Nothing is drawn, but the pair marks the area as painted; without it WM_PAINT would keep
    // coming.
    PAINTSTRUCT ps;
    BeginPaint(window, &ps);
    EndPaint(window, &ps);
}

void MainFrame::onSettingChange(WPARAM setting, LPARAM detail) {
    SHACTIVATEINFO activation = {};
    activation.size = sizeof activation;
    SHHandleWMSettingChange(window, setting, detail, &activation);
}

LRESULT MainFrame::onNotify(WPARAM controlId, const NMHDR* header) {
    if (!header || !pocketframe::switchesPage(controlId, static_cast<int>(header->code))) return 0;
    // The status page is switched through activate both ways, since hiding it must also release
    // its renderer resources and stop its listening; the setup page needs only ShowWindow.
    if (pocketframe::pageForTab(static_cast<long>(tabs.focusedTab())) == pocketframe::Page::Status) {
        statusPanel.activate(SW_SHOWNORMAL);
        ShowWindow(setupPanel.window, SW_HIDE);
    } else {
        statusPanel.activate(SW_HIDE);
        ShowWindow(setupPanel.window, SW_SHOWNORMAL);
    }
    return 0;
}

void MainFrame::onCommand(int id) {
    switch (id) {
        case IDM_POCKET_ABOUT: {
            AboutDialog about;
            about.runModal(IDD_POCKET_ABOUT, window);
            break;
        }
        // Posting WM_CLOSE instead of destroying the window lets frameMayEnd still hold the end
        // back.
        case IDM_POCKET_QUIT:
        case IDM_POCKET_EXIT:
            // The default handling destroys the window, and onDestroy ends the program.
            PostMessage(window, WM_CLOSE, 0, 0);
            break;
        default:
            break;
    }
}

int runPocketProgram(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int showCommand) {
    // The window keeps a pointer to this local object, which therefore has to live until the
    // message loop returns.
    MainFrame frame;
    if (!frame.initInstance(instance, commandLine, showCommand)) return 0;
    HACCEL accelerators = LoadAccelerators(instance, MAKEINTRESOURCE(IDA_POCKET_ACCELERATORS));
    return runMessageLoop(frame.window, accelerators);
}
