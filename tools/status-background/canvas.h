// A small RGBA canvas with the few drawing operations our pictures need: blending, crisp
// rules, anti-aliased discs and rings by coverage, and text in our own pixel font.
#pragma once

#include <cstdint>
#include <vector>

namespace picture {

struct Colour {
    float r, g, b, a;  // 0 to 255, alpha 0 to 1
};

inline constexpr Colour rgb(int r, int g, int b) {
    return {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1.0f};
}

Colour mix(const Colour& from, const Colour& to, float t);

class Canvas {
public:
    Canvas(int width, int height, Colour fill);

    int width() const { return w; }
    int height() const { return h; }
    const Colour& at(int x, int y) const { return pixels[y * w + x]; }
    void set(int x, int y, const Colour& c);
    // Paints `c` over the pixel with the given coverage (0 to 1), keeping what shows through.
    void blend(int x, int y, const Colour& c, float coverage);

    // Half-open rectangle [left, right) x [top, bottom).
    void fillRect(int left, int top, int right, int bottom, const Colour& c);
    void horizontalRule(int y, int left, int right, const Colour& c);  // inclusive ends
    void verticalRule(int x, int top, int bottom, const Colour& c);    // inclusive ends

    // A ring of the given stroke width around (cx, cy), in continuous coordinates where
    // pixel (x, y) covers [x, x + 1) x [y, y + 1).
    void ring(double cx, double cy, double radius, double strokeWidth, const Colour& c,
              float opacity);
    // An anti-aliased line segment of the given width.
    void line(double x0, double y0, double x1, double y1, double strokeWidth, const Colour& c,
              float opacity);

private:
    int w, h;
    std::vector<Colour> pixels;
};

// Our own pixel font, drawn crisp: capitals 9 pixels high, x-height 6, descenders up to 3
// (p 3, g 2), one pixel between letters. It holds the characters the captions use.
int captionTextWidth(const char* text);
void drawCaption(Canvas& canvas, int x, int top, const char* text, const Colour& c);
inline constexpr int kCaptionCapHeight = 9;
inline constexpr int kCaptionDescent = 3;

// The compass letters N, E, S and W, 5 x 7, for the boxes of the sky plot.
void drawCompassLetter(Canvas& canvas, int x, int top, char letter, const Colour& c);
inline constexpr int kCompassLetterWidth = 5;
inline constexpr int kCompassLetterHeight = 7;

}  // namespace picture
