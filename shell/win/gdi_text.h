// The GDI and text helpers every window of both programs uses: the status view, the setup
// panel, the scan dialog and the About box.
//
// The windows' texts are made as 8-bit text on both programs and handed to the window calls
// in the program's own characters (celayer/win/window_text.h).
#pragma once

#include <windows.h>

#include <cstring>

#include "celayer/win/window_text.h"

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
