// StatusRenderer executes the status view's layout (status_layout) with GDI: it composes the
// view over the background picture into a back buffer and copies that to the window in block
// transfers, so the window never shows a half-drawn view. When to compose, and whether whole
// or only where the view changed, is the composer's to say (status_composer); the renderer
// hands it the record's copy, the system's clock and the view's font, draws what it plans and
// says where that was, so that only those pixels need to reach the screen.
#pragma once

#include <windows.h>

#include <cstdint>

#include "display/fix_source.h"
#include "display/status_changes.h"
#include "display/status_composer.h"
#include "display/status_layout.h"
#include "display/text_runs.h"
#include "nmea/gps_fix.h"

class StatusRenderer {
public:
    StatusRenderer() = default;
    // Releases whatever bitmaps are still held, and the renderer's pens, brushes and font.
    virtual ~StatusRenderer();
    StatusRenderer(const StatusRenderer&) = delete;
    StatusRenderer& operator=(const StatusRenderer&) = delete;

    // Binds to the window, loads the picture and makes the back buffer, the window's size.
    // Releases earlier bitmaps first. True when the back buffer exists.
    bool attach(HINSTANCE instance, HWND window);
    // Releases the back buffer and the picture; harmless when nothing is held.
    void detach();
    // Stores the engine's open state; true when it changed.
    bool setPortOpen(std::int32_t value);

    // Binds the record to draw; null unbinds. The record is read from another thread's
    // writes, so each composition first takes a copy of it and draws only from the copy.
    // Without an owner the copy is plain and may catch a sentence half written; the source
    // the record comes from (its `owner`) copies it under the lock its writer holds. The
    // owner goes with the pointer: binding a new record always replaces it, so it can never
    // outlive the record it guards.
    void setFix(const GpsFix* fix);
    void setFix(const GpsFix* fix, const FixSource* owner);

    // Brings the back buffer up to date with what it is to show (the open state, the
    // record's copy, the local time), and gives in `changed` (when not null) the rectangles
    // of the buffer that this changed: none when the buffer already showed it. The first
    // composition after an attach, and any that opens, closes or binds the view, is a whole
    // one; after that only where the texts, dots and bars differ is recomposed, to the same
    // pixels as a whole composition. Only the background shows while the port is closed or
    // no record is bound; nothing happens while detached.
    void render(ChangedArea* changed);
    void render() { render(nullptr); }
    // Copies the back buffer to (0, 0) of `target` at the window's size; or only `area` of
    // it, to the same place of `target`.
    void present(HDC target);
    void present(HDC target, const RECT& area);

    // While attached, the back buffer and the picture; none while detached.
    HBITMAP backBuffer() const { return buffer; }
    HBITMAP background() const { return picture; }
    // The binding: the engine's open state as last stored, and the record bound (null when
    // unbound).
    std::int32_t portOpen() const { return openState; }
    const GpsFix* fix() const { return boundFix; }

private:
    void makeDrawingTools(HDC like);
    void compose(const ChangedArea* area);
    void drawLayout(const StatusLayout& view);
    bool reaches(const ViewRect& box) const;
    bool dotReaches(const SatelliteMark& mark) const;
    bool runReaches(const TextRun& run) const;
    void drawRuns(const TextRun* textRuns, int count);
    void drawDotAndNumber(const SatelliteMark& mark, const NumberAdvances* advances);
    void drawLabelAndBar(const SatelliteMark& mark);
    void drawDot(const SatelliteMark& mark);
    void drawBar(const SatelliteMark& mark);

    // The window drawn for and the module its picture comes from, as the last attach gave
    // them; the picture and the back buffer, held while attached.
    HINSTANCE instance = nullptr;
    HWND window = nullptr;
    HBITMAP picture = nullptr;
    HBITMAP buffer = nullptr;
    // The binding, set by the owner: the open state, the record and the record's owner.
    std::int32_t openState = 0;
    const GpsFix* boundFix = nullptr;
    const FixSource* fixOwner = nullptr;
    // One composition's copy of the record and its runs, kept here rather than on the stack;
    // both are overwritten by every composition.
    GpsFix snapshot{};
    TextRunPlan runs{};
    // What the back buffer shows, and what the next composition has to draw.
    StatusComposer composer;
    // While a composition redraws part of the view: that part, also as the region the
    // drawing is clipped to. Null for a whole composition.
    const ChangedArea* redrawing = nullptr;
    HRGN redrawRegion = nullptr;

    // While attached: the back buffer and the picture stay selected into memory contexts
    // of their own, so a composition makes no context and selects no bitmap.
    HDC canvas = nullptr;
    HGDIOBJ canvasDefaultBitmap = nullptr;
    HGDIOBJ canvasDefaultFont = nullptr;
    HDC pictureDc = nullptr;
    HGDIOBJ pictureDcDefaultBitmap = nullptr;
    SIZE bufferSize = {0, 0};
    SIZE pictureSize = {0, 0};

    // Pens, brushes and the desktop's 10-point font are made at the first attach and kept
    // for the renderer's whole life, through any detach and attach, and deleted by its
    // destructor: they never change, and making them anew for every composition or every
    // satellite was most of what a repaint cost. The desktop font stays selected into the
    // back buffer's context while attached; Pocket PC draws in that context's own font.
    HFONT viewFont = nullptr;
    HBRUSH usedDotBrush = nullptr;
    HBRUSH unusedDotBrush = nullptr;
    HBRUSH usedBarBrush = nullptr;
    HPEN unusedBarPen = nullptr;
    // The view font's advances and ink, measured at the first attach, for drawing in runs.
    bool fontMeasured = false;
    ViewFontMetrics fontMetrics{};
};

// The union of the area's rectangles, as a region the caller deletes.
HRGN regionOf(const ChangedArea& area);

// The time to show for a fix time: `utc` in local time, or the computer's own clock when
// `utc` is not a valid date (the all-zero record before the first RMC, for one).
SYSTEMTIME localTimeOf(const SYSTEMTIME& utc);
