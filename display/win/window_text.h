// The view's texts are made as 8-bit text on both programs. The desktop program passes them
// to the 8-bit calls as they are; the Pocket PC program converts them with the ANSI code
// page for its UTF-16 calls. Overloads pick the right one for TCHAR.
#pragma once

#include <windows.h>

// Converts at most `length` characters into `out` (room for `capacity` characters with the
// terminator); returns the characters written.
inline int toWindowText(const char* text, int length, char* out, int capacity) {
    if (capacity <= 0) return 0;
    int n = length < capacity - 1 ? length : capacity - 1;
    if (n < 0) n = 0;
    CopyMemory(out, text, static_cast<SIZE_T>(n));
    out[n] = '\0';
    return n;
}

inline int toWindowText(const char* text, int length, wchar_t* out, int capacity) {
    if (capacity <= 0) return 0;
    int n = 0;
    if (length > 0) n = MultiByteToWideChar(CP_ACP, 0, text, length, out, capacity - 1);
    if (n < 0) n = 0;
    out[n] = L'\0';
    return n;
}
