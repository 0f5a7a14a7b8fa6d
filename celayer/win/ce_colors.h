// Stand-in for the system colours that only Windows CE numbers, for the Pocket PC program
// running on Win32.
//
// Windows CE adds two indexes to the system colour table: 25, the background of static text
// on dialog pages, and 26, that text's colour. On Win32 those numbers mean other colours. The
// layer answers them as a Pocket PC shows them: black text on the white of its dialog pages
// (the layer's full-screen dialogs are white too, see ce_shell.h).
#pragma once

#include <windows.h>

inline constexpr int kCeColorStatic = 25;
inline constexpr int kCeColorStaticText = 26;

// GetSysColor with the Windows CE meaning of indexes 25 and 26; other indexes as on Win32.
inline COLORREF ceGetSysColor(int index) {
    switch (index) {
        case kCeColorStatic:
            return RGB(255, 255, 255);
        case kCeColorStaticText:
            return RGB(0, 0, 0);
        default:
            return GetSysColor(index);
    }
}
