// The pictures of the program, painted by code so that their source stays in the
// repository: the background of the status view and the program icon.
#pragma once

#include "tools/status-background/canvas.h"

namespace picture {

// Where a caption of the status view's picture sits.
struct CaptionPlacement {
    enum Anchor { kFromLeft, kToRight };
    const char* text;
    Anchor anchor;
    int x;    // first column (kFromLeft) or last column (kToRight) of the text
    int top;  // first row of its capitals
};

// First column of a caption.
int captionLeft(const CaptionPlacement& caption);

// The captions the values of the view are drawn beside: column captions at the left of the
// column, the lower ones right-aligned against the value after them.
extern const CaptionPlacement kStatusCaptions[];
extern const int kStatusCaptionCount;

// Colours the picture must keep exactly; the palette is built around them.
extern const Colour kStatusExactColours[];
extern const int kStatusExactColourCount;

inline constexpr Colour kCaptionInk = rgb(40, 56, 96);
inline constexpr Colour kCompassBox = rgb(10, 18, 36);
inline constexpr Colour kCompassBorder = rgb(118, 146, 170);

// Paints the status view's background: 242 x 244, opaque.
Canvas paintStatusBackground();

// Paints the program icon at the given size (32 or 16), with transparency outside the globe.
Canvas paintProgramIcon(int size);

}  // namespace picture
