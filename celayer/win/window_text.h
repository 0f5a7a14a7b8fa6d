// The program's texts in the characters of its window calls. The texts are made as 8-bit text
// on both programs: the desktop program passes them to the 8-bit calls as they are, the
// Pocket PC program converts them with the ANSI code page for its UTF-16 calls. Overloads pick
// the right one for the buffer's character type (TCHAR for the program's own).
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

// The text is cut where the 8-bit form cuts it, before converting: one byte never makes more
// than one UTF-16 unit, so what is left always fits (a text longer than the room would make
// the conversion fail and leave nothing).
inline int toWindowText(const char* text, int length, wchar_t* out, int capacity) {
    if (capacity <= 0) return 0;
    int n = 0;
    if (length > capacity - 1) length = capacity - 1;
    if (length > 0) n = MultiByteToWideChar(CP_ACP, 0, text, length, out, capacity - 1);
    if (n < 0) n = 0;
    out[n] = L'\0';
    return n;
}
