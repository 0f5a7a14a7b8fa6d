#include "celayer/win/ce_shell.h"

namespace {

// Where a full-screen dialog keeps the window procedure it had before the layer's.
constexpr const TCHAR* kDialogProcedureProperty = TEXT("OrbiskCeDialogProcedure");

// Pocket PC dialogs are white. Win32 paints them in the button face, which would also show
// around texts drawn with an opaque background, so the layer answers the dialog's colour
// questions with white.
LRESULT CALLBACK fullScreenDialogProcedure(HWND dialog, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    auto previous = reinterpret_cast<WNDPROC>(GetProp(dialog, kDialogProcedureProperty));
    switch (message) {
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
            SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
            return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
        case WM_NCDESTROY:
            SetWindowLongPtr(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
            RemoveProp(dialog, kDialogProcedureProperty);
            break;
        default:
            break;
    }
    return CallWindowProc(previous, dialog, message, wParam, lParam);
}

}  // namespace

BOOL SHInitDialog(SHINITDLGINFO* info) {
    if (!info || !info->dialog || !IsWindow(info->dialog)) return FALSE;
    if (!(info->mask & SHIDIM_FLAGS)) return TRUE;
    HWND dialog = info->dialog;

    if (info->flags & SHIDIF_SIZEDLGFULLSCREEN) {
        // The device shows a full-screen dialog's title in the navigation bar, not over the
        // dialog: the dialog keeps neither caption nor frame, and all of it is client area.
        SetWindowLongPtr(dialog, GWL_STYLE,
                         GetWindowLongPtr(dialog, GWL_STYLE) & ~(WS_CAPTION | WS_THICKFRAME));
        SetWindowLongPtr(dialog, GWL_EXSTYLE,
                         GetWindowLongPtr(dialog, GWL_EXSTYLE) &
                             ~(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE));
        SetWindowPos(dialog, nullptr, 0, kCeNavigationBarHeight, kCeScreenWidth,
                     kCeScreenHeight - kCeNavigationBarHeight, SWP_NOZORDER | SWP_FRAMECHANGED);
        if (!GetProp(dialog, kDialogProcedureProperty)) {
            LONG_PTR previous = GetWindowLongPtr(dialog, GWLP_WNDPROC);
            SetProp(dialog, kDialogProcedureProperty, reinterpret_cast<HANDLE>(previous));
            SetWindowLongPtr(dialog, GWLP_WNDPROC,
                             reinterpret_cast<LONG_PTR>(&fullScreenDialogProcedure));
            InvalidateRect(dialog, nullptr, TRUE);
        }
    }

    // There is no input panel on Win32, so SHIDIF_SIPDOWN finds it already down.

    if (info->flags & SHIDIF_DONEBUTTON) {
        RECT client = {};
        GetClientRect(dialog, &client);
        HWND done = CreateWindowEx(
            0, TEXT("BUTTON"), kCeDoneButtonText, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
            client.right - kCeDoneButtonWidth - 4, 4, kCeDoneButtonWidth, kCeDoneButtonHeight,
            dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)),
            reinterpret_cast<HINSTANCE>(GetWindowLongPtr(dialog, GWLP_HINSTANCE)), nullptr);
        if (!done) return FALSE;
        SendMessage(done, WM_SETFONT, SendMessage(dialog, WM_GETFONT, 0, 0), FALSE);
    }
    return TRUE;
}
