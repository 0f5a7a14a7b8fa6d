/*
 * Injects keys through Win32 after masking the flags to the two shared bits: 0x0006, a silent
 * key-up, becomes 0x0002.
 */
#include "celayer/win/ce_input.h"

static_assert(kCeKeyEventExtendedKey == KEYEVENTF_EXTENDEDKEY && kCeKeyEventKeyUp == KEYEVENTF_KEYUP,
              "the flags both systems share have the same values");

DWORD ceToWin32KeyEventFlags(DWORD ceFlags) {
    return ceFlags & (KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP);
}

void ceKeybdEvent(BYTE virtualKey, BYTE scanCode, DWORD ceFlags, ULONG_PTR extraInfo) {
    keybd_event(virtualKey, scanCode, ceToWin32KeyEventFlags(ceFlags), extraInfo);
}
