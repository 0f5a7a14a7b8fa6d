#include "celayer/win/ce_menubar.h"

#include "celayer/win/ce_menubar_buttons.h"
#include "celayer/win/ce_shell.h"

static_assert(sizeof(SHMENUBARINFO) == 36, "the shell's request record of a 32-bit device");

namespace {

const TCHAR kBarClass[] = TEXT("OrbiskCeMenuBar");

ATOM registerBarClass(HINSTANCE instance) {
    WNDCLASS barClass = {};
    barClass.lpfnWndProc = DefWindowProc;
    barClass.hInstance = instance;
    barClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    barClass.lpszClassName = kBarClass;
    return RegisterClass(&barClass);
}

}  // namespace

BOOL SHCreateMenuBar(SHMENUBARINFO* info) {
    if (!info || info->size != sizeof(SHMENUBARINFO) || !info->parent || !IsWindow(info->parent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->menuBar = nullptr;
    if (!(info->flags & SHCMBF_EMPTYBAR)) return ceCreateButtonBar(info);
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtr(info->parent, GWLP_HINSTANCE));
    // A second registration of the class fails quietly; the first one serves.
    registerBarClass(instance);
    // Owned by the parent: it stays above it and is destroyed with it.
    HWND bar = CreateWindowEx(0, kBarClass, TEXT(""), WS_POPUP, 0,
                              kCeScreenHeight - kCeMenuBarHeight, kCeScreenWidth, kCeMenuBarHeight,
                              info->parent, nullptr, instance, nullptr);
    if (!bar) return FALSE;
    // Shown without taking the activation from the window it belongs to.
    SetWindowPos(bar, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    info->menuBar = bar;
    return TRUE;
}
