// StatusRenderer executes the status view's layout (status_layout) with GDI: it composes the
// whole view over the background picture into a back buffer and copies that to the window
// in one block transfer, so the window never shows a half-drawn view.
#pragma once

#include <windows.h>

#include <cstdint>

#include "display/status_layout.h"
#include "nmea/gps_fix.h"

// Copies the fix the renderer is bound to into `copy`. `context` is the value given with the
// hook. The fix's owner supplies one that holds its own lock around the copy.
using FixCopyFunction = void (*)(void* context, const GpsFix& source, GpsFix* copy);

class StatusRenderer {
public:
    StatusRenderer() = default;
    // Releases whatever bitmaps are still held.
    virtual ~StatusRenderer();
    StatusRenderer(const StatusRenderer&) = delete;
    StatusRenderer& operator=(const StatusRenderer&) = delete;

    // Binds to the window and makes the back buffer, the window's size; desktop also loads
    // the picture. Releases earlier bitmaps first. True when the back buffer exists.
    bool attach(HINSTANCE instance, HWND window);
    // Releases the back buffer and the picture; harmless when nothing is held.
    void detach();
    // Stores the engine's open state; true when it changed.
    bool setPortOpen(std::int32_t value);

    // Binds the record to draw; null unbinds. The record is read from another thread's
    // writes, so each composition first takes a copy of it and draws only from the copy.
    // Without a copy hook the copy is plain and may catch a sentence half written; the
    // port that owns the record passes its own hook, which takes the lock the decoder
    // holds while it writes. The hook goes with the pointer: binding a new record always
    // replaces it, so it can never outlive the record it guards.
    void setFix(const GpsFix* fix);
    void setFix(const GpsFix* fix, FixCopyFunction copy, void* copyContext);

    // Composes the whole view into the back buffer. Only the background shows while the
    // port is closed or no record is bound; nothing happens while detached.
    void render();
    // Copies the back buffer to (0, 0) of `target` at the window's size.
    void present(HDC target);

    HBITMAP background = nullptr;  // desktop only; Pocket PC loads the picture per composition
    HBITMAP backBuffer = nullptr;
    HINSTANCE instance = nullptr;
    HWND window = nullptr;
    std::int32_t portOpen = 0;
    const GpsFix* fix = nullptr;

private:
    void drawPicture(HDC target);
    void drawLayout(HDC target);

    FixCopyFunction copyFix = nullptr;
    void* copyContext = nullptr;
    // One composition's copy of the record and its layout, kept here rather than on the
    // stack; both are overwritten by every composition.
    GpsFix snapshot{};
    StatusLayout layout{};
};

// A font of the given size in points for `dc`, weight 600 when bold, else 400, character
// set Big5 and no face name; null when points is 0. The caller deletes it.
HFONT createFont(HDC dc, int points, bool bold);

// Copies `picture` to (0, 0) of `target` at its own size; nothing when it is null.
void drawBitmapAt(HDC target, HBITMAP picture);

// The stock system font at weight 600, or null when its description cannot be read. The
// caller deletes it.
HFONT createSemiboldSystemFont();

// The time to show for a fix time: `utc` in local time, or the computer's own clock when
// `utc` is not a valid date (the all-zero record before the first RMC, for one).
SYSTEMTIME localTimeOf(const SYSTEMTIME& utc);
