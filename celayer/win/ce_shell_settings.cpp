#include "celayer/win/ce_shell_settings.h"

static_assert(sizeof(SHACTIVATEINFO) == 12, "the shell's record of a 32-bit device");

BOOL SHHandleWMSettingChange(HWND window, WPARAM setting, LPARAM, SHACTIVATEINFO* info) {
    if (!window || !IsWindow(window) || !info || info->size != sizeof(SHACTIVATEINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The input panel never rises on Win32, so whatever setting changed, the window already
    // has the whole screen the panel leaves it and is not moved.
    if (setting == kCeSettingSipInfo) info->sipUp = 0;
    return TRUE;
}
