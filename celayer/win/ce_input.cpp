/*
 * Turns Windows CE key events into Win32 input: ordinary keys go to keybd_event with reduced
 * flags, while virtual key 1 becomes a zero-distance mouse move through SendInput.
 */
#include "celayer/win/ce_input.h"

static_assert(kCeKeyEventExtendedKey == KEYEVENTF_EXTENDEDKEY && kCeKeyEventKeyUp == KEYEVENTF_KEYUP,
              "the flags both systems share have the same values");

DWORD ceToWin32KeyEventFlags(DWORD ceFlags) {
    // Flags 5 (extended and silent) become 1.
    return ceFlags & (KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP);
}

bool ceKeyEventIsActivityOnly(BYTE virtualKey) { return virtualKey == VK_LBUTTON; }

void ceKeybdEvent(BYTE virtualKey, BYTE scanCode, DWORD ceFlags, ULONG_PTR extraInfo) {
    if (ceKeyEventIsActivityOnly(virtualKey)) {
        // Scan code and flags play no part here, so a press and a release each send the same move.
        INPUT activity = {};
        activity.type = INPUT_MOUSE;
        activity.mi.dwFlags = MOUSEEVENTF_MOVE;  // relative, by 0 and 0
        activity.mi.dwExtraInfo = kCeActivityMoveMark;
        SendInput(1, &activity, sizeof activity);
        return;
    }
    keybd_event(virtualKey, scanCode, ceToWin32KeyEventFlags(ceFlags), extraInfo);
}
