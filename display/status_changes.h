// What a new composition of the status view has to redraw. From one second to the next a
// receiver changes a few texts and signal bars; recomposing the rest of the view, and copying
// it to the screen, repeats the picture already there. The view is drawn as a sequence of
// steps (a text, a dot with its number, a bar, ...), each of which paints inside a box known
// beforehand. A step that differs between the view shown and the next one changes at most
// its old and its new box; outside those every pixel is painted by the same steps in the same
// order, so it stays as it is. Inside them the renderer restores the background and draws,
// clipped there, every step whose box reaches in, in the view's own order: the very pixels a
// whole composition gives.
#pragma once

#include "display/status_layout.h"
#include "display/text_runs.h"

// Rectangles of the view, possibly overlapping; their union is the area.
inline constexpr int kChangedRectCapacity = 24;

struct ChangedArea {
    int count = 0;
    ViewRect rects[kChangedRectCapacity];

    // Adds `box` to the area (nothing for an empty box). Rectangles that overlap are joined
    // into the box around both, and so is the cheapest pair when the list is full, so the
    // area only ever grows.
    void add(const ViewRect& box);
    // True when `box` shares a pixel with the area.
    bool touches(const ViewRect& box) const;
};

// The boxes the steps of one satellite can paint in: its dot with the number in it (the
// number is drawn unclipped, so its ink counts; false when the number has a character the
// font's measures do not cover), its bar with the outline through the bar's right and bottom
// edges, its label and its signal figure (each drawn clipped to its rectangle). A step that
// draws nothing has an empty box.
bool dotBox(const SatelliteMark& mark, const ViewFontMetrics& metrics, ViewRect* box);
ViewRect barBox(const SatelliteMark& mark);
ViewRect labelBox(const SatelliteMark& mark);
ViewRect snrBox(const SatelliteMark& mark);
// A text field is drawn clipped to its rectangle.
ViewRect fieldBox(const ViewText& field);

// Adds to `area` the old and new boxes of every step that differs between the view `shown`
// and the view `next`. False when a box of either view cannot be bounded: the view must then
// be composed whole.
bool findChangedArea(const StatusLayout& shown, const StatusLayout& next,
                     const ViewFontMetrics& metrics, ChangedArea* area);
