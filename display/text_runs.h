// The status view's texts drawn in few calls. A text call of the platform costs about the
// same whatever its length (under Wine some 8 microseconds before the first glyph), and the
// view has up to 46 texts: texts of one colour on one row are drawn as one run, a single
// call with the distances between the characters given, clipped to the union of their
// rectangles. That changes only the number of calls, never a pixel: planTextRuns accepts a
// layout only when every run and every changed order of drawing is proven to leave the same
// picture as the texts drawn one by one in the view's own order, and the renderer draws
// everything else the plain way.
#pragma once

#include "display/status_layout.h"

// The characters the runs can hold: printable ASCII. '&' is left out, since the plain way
// (DrawText) reads it as a mnemonic prefix.
inline constexpr int kFirstRunChar = 0x20;
inline constexpr int kLastRunChar = 0x7E;
inline constexpr int kRunCharCount = kLastRunChar - kFirstRunChar + 1;

// One character of the view's font: its advance and the box its ink can cover, both
// relative to the top-left corner of its character cell.
struct GlyphMetrics {
    int advance;
    ViewRect ink;  // empty (left >= right or top >= bottom) for a blank character
};

// The view's font, measured once. Unusable when it could not be measured, or when its
// advances do not add up to the extents the device reports: then nothing is drawn in runs.
struct ViewFontMetrics {
    bool usable = false;
    int height = 0;  // of the character cell
    GlyphMetrics glyphs[kRunCharCount] = {};
};

// True with the extent of `text` when every character is one of the run characters.
bool measureFromMetrics(const ViewFontMetrics& metrics, const char* text, int length,
                        TextExtent* extent);

// The box the ink of `text` can cover when its first character starts at `origin`, one pixel
// wider on every side than the font says, for any rounding of its rendering; empty for a
// text without ink. False when a character is not one of the run characters (or is '&').
bool inkBox(const ViewFontMetrics& metrics, const char* text, int length, ViewPoint origin,
            ViewRect* ink);

inline constexpr int kRunCapacity = 160;

// One call's worth of text: the characters of several texts, each placed by the distance
// from one character's origin to the next, clipped to the union of `clips`.
struct TextRun {
    ViewPoint origin;  // of the first character
    int length;
    char text[kRunCapacity];
    int advances[kRunCapacity];
    int clipCount;
    ViewRect clips[kSatelliteSlots];
};

// The numbers in the dots are drawn one by one, as the dots they sit on are, but with their
// advances given, which spares the device working them out.
struct NumberAdvances {
    int values[kViewTextCapacity];
};

// The whole drawing of the view's texts in runs, in the order the renderer draws them:
// field runs (black); then per satellite its dot and its number (white); then every bar; then
// label runs (black); then the signal figures of used satellites (white) and of the others
// (black).
struct TextRunPlan {
    int fieldRunCount;
    TextRun fieldRuns[kStatusFieldCount];
    NumberAdvances numbers[kSatelliteSlots];
    int labelRunCount;
    TextRun labelRuns[kSatelliteSlots];
    int usedSnrRunCount;
    TextRun usedSnrRuns[kSatelliteSlots];
    int unusedSnrRunCount;
    TextRun unusedSnrRuns[kSatelliteSlots];
};

// Where a text centred in `rect` starts, as DrawText places it; false when the platforms'
// ways of rounding could disagree (a text wider than its rectangle by an odd number of
// pixels).
bool centredTextLeft(const ViewRect& rect, int width, int* left);

// Plans the runs for `layout`. False when a run or the changed order could change a pixel
// (a character outside the run characters, a text whose ink reaches another's rectangle, a
// dot down in the bar band, ...): the view must then be drawn one text at a time.
bool planTextRuns(const StatusLayout& layout, const ViewFontMetrics& metrics, TextRunPlan* plan);
