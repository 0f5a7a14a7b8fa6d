// The GDI and text helpers every window of both programs uses: the status view, the setup
// panel, the scan dialog and the About box.
//
// The windows' texts are made as 8-bit text on both programs. The desktop program passes them
// to the 8-bit calls as they are; the Pocket PC program converts them with the ANSI code
// page for its UTF-16 calls. Overloads pick the right one for TCHAR.
#pragma once

#include <windows.h>

#include <cstring>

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

// Room for every text a window shows: captions, labels, log entries, command texts and the
// scan's lines.
inline constexpr int kWindowTextCapacity = 100;

// An 8-bit text in the window calls' own characters, for the length of one call. The
// buffer is zero-filled first, so what follows the text is zeros too; null gives "".
struct WindowText {
    explicit WindowText(const char* text) {
        std::memset(units, 0, sizeof units);
        if (!text) return;
        toWindowText(text, static_cast<int>(std::strlen(text)), units, kWindowTextCapacity);
    }
    TCHAR units[kWindowTextCapacity];
};

// A font of the given size in points for `dc`, weight 600 when bold, else 400, character
// set Big5 and no face name; null when points is 0. The caller deletes it.
HFONT createFont(HDC dc, int points, bool bold);

// Copies `picture` to (0, 0) of `target` at its own size; nothing when it is null.
void drawBitmapAt(HDC target, HBITMAP picture);
