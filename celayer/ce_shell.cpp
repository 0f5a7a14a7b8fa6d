/*
 * Sets up a dialog with plain Win32 calls as its valid flags ask: first the full-screen size, then
 * the done button.
 */
#include "celayer/ce_shell.h"

BOOL SHInitDialog(SHINITDLGINFO* info) {
    if (!info || !info->dialog || !IsWindow(info->dialog)) return FALSE;
    if (!(info->mask & SHIDIM_FLAGS)) return TRUE;
    HWND dialog = info->dialog;

    if (info->flags & SHIDIF_SIZEDLGFULLSCREEN)
        MoveWindow(dialog, 0, kCeNavigationBarHeight, kCeScreenWidth,
                   kCeScreenHeight - kCeNavigationBarHeight, TRUE);

    // There is no input panel on Win32, so SHIDIF_SIPDOWN finds it already down.

    if (info->flags & SHIDIF_DONEBUTTON) {
        // Measured after the resize above, so the button lands at the right edge of the final
        // client area.
        RECT client = {};
        GetClientRect(dialog, &client);
        // With the id IDOK, a click reaches the dialog as WM_COMMAND, like an ordinary OK
        // button's.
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
