#include "desktop/main_frame.h"

#include <commctrl.h>

#include <new>

#include "engine/gps_engine.h"
#include "shell/resource_ids.h"
#include "shell/win/about_dialog.h"
#include "shell/win/app_messages.h"
#include "shell/win/first_copy.h"
#include "shell/win/message_loop.h"
#include "shell/win/module_values.h"

namespace {

// Room for the class name and the title.
constexpr int kNameCapacity = 100;

// The claim a copy of this program takes before it makes its frame.
constexpr char kFirstCopyName[] = "OrbiskDesktopFirstCopy";

// Brings the running copy forward. Windows CE programs pass the frame's handle with its lowest
// bit set, which there also activates the frame's foremost owned window; on desktop Windows
// that value names no window (or another one), so the desktop asks for that owned window
// itself. A minimized copy is restored, or bringing it forward would show nothing.
void bringForward(HWND running) {
    if (IsIconic(running)) ShowWindow(running, SW_RESTORE);
    SetForegroundWindow(GetLastActivePopup(running));
}

}  // namespace

MainFrame::~MainFrame() {
    if (window && IsWindow(window)) DestroyWindow(window);
}

bool MainFrame::initInstance(HINSTANCE instance, LPSTR, int showCommand) {
    theInstance = instance;
    char className[kNameCapacity] = {};
    char title[kNameCapacity] = {};
    LoadString(instance, IDS_DESKTOP_CLASS_NAME, className, kNameCapacity);
    LoadString(instance, IDS_DESKTOP_TITLE, title, kNameCapacity);

    const RunningCopy running = firstCopy.take(kFirstCopyName, className, nullptr);
    if (running.found) {
        if (running.frame) bringForward(running.frame);
        return false;
    }

    WNDCLASSEX frameClass = {};
    frameClass.cbSize = sizeof frameClass;
    frameClass.style = CS_HREDRAW | CS_VREDRAW;
    frameClass.lpfnWndProc = windowProcedure;
    frameClass.hInstance = instance;
    frameClass.hIcon = LoadIcon(instance, MAKEINTRESOURCE(IDI_DESKTOP_PROGRAM));
    // The same icon, in the image the resource holds for the small size.
    frameClass.hIconSm = static_cast<HICON>(LoadImage(instance, MAKEINTRESOURCE(IDI_DESKTOP_PROGRAM),
                                                      IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                      GetSystemMetrics(SM_CYSMICON), 0));
    frameClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    frameClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    frameClass.lpszMenuName = MAKEINTRESOURCE(IDM_DESKTOP_MENU);
    frameClass.lpszClassName = className;
    if (!RegisterClassEx(&frameClass)) return false;

    if (!CreateWindowEx(0, className, title, kFrameStyle, CW_USEDEFAULT, CW_USEDEFAULT, kFrameWidth,
                        kFrameHeight, nullptr, nullptr, instance, this))
        return false;
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    return true;
}

LRESULT MainFrame::handleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            onCreate();
            return 0;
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
        case WM_NOTIFY:
            return 0;
        case WM_COMMAND:
            onCommand(LOWORD(wParam));
            return 0;
        case WM_GPS_OPENED:
            statusPanel.activate(1);
            return DefWindowProc(hwnd, message, wParam, lParam);
        case WM_GPS_CLOSED:
            statusPanel.activate(0);
            return DefWindowProc(hwnd, message, wParam, lParam);
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void MainFrame::onCreate() {
    // Without an engine the program still runs; the panels then show and open nothing.
    theEngine = new (std::nothrow) GpsEngine;

    INITCOMMONCONTROLSEX controls = {};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_USEREX_CLASSES | ICC_COOL_CLASSES;
    InitCommonControlsEx(&controls);

    RECT rect = {};
    GetClientRect(window, &rect);
    rect.left = kSetupPanelLeft;
    rect.right = kSetupPanelRight;
    setupPanel.create(theInstance, window, rect);
    ShowWindow(setupPanel.window, SW_SHOWNORMAL);

    rect.top += kStatusPanelTopOffset;
    rect.left = kStatusPanelLeft;
    rect.right = kStatusPanelRight;
    statusPanel.create(theInstance, window, rect);
    statusPanel.activate(1);
}

void MainFrame::onDestroy() { endFrame({&setupPanel, &statusPanel}); }

void MainFrame::onCommand(int id) {
    switch (id) {
        case IDM_DESKTOP_ABOUT: {
            AboutDialog about;
            about.runModal(IDD_DESKTOP_ABOUT, window);
            break;
        }
        case IDM_DESKTOP_EXIT:
            SendMessage(window, WM_CLOSE, 0, 0);
            break;
        default:
            break;
    }
}

void MainFrame::onPaint() {
    PAINTSTRUCT ps;
    BeginPaint(window, &ps);
    EndPaint(window, &ps);
}

int runDesktopProgram(HINSTANCE instance, LPSTR commandLine, int showCommand) {
    MainFrame frame;
    if (!frame.initInstance(instance, commandLine, showCommand)) return 0;

    HACCEL accelerators = LoadAccelerators(instance, MAKEINTRESOURCE(IDA_DESKTOP_ACCELERATORS));
    return runMessageLoop(frame.window, accelerators);
}
