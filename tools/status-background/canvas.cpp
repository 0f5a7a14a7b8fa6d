/*
 * Keeps a picture as a row-major array of float colours with straight alpha and draws on it in two
 * ways. Rectangles, rules and pixel-font text go through set, which replaces a pixel outright, so
 * the exact colour given ends up in the picture. Rings and lines estimate how much of each pixel a
 * stroke covers and pass that to blend, which lays the colour over what is there. Both ignore
 * positions outside the canvas, so shapes may run off its edge. Text is looked up letter by letter
 * in small tables, and characters without a glyph are skipped.
 */
#include "tools/status-background/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace picture {

// t is not clamped: 0 gives from, 1 gives to, and a value outside that range runs past the end
// colours. Alpha is mixed along with the rest.
Colour mix(const Colour& from, const Colour& to, float t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
            from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
}

Canvas::Canvas(int width, int height, Colour fill)
    : w(width), h(height), pixels(static_cast<std::size_t>(width) * height, fill) {}

void Canvas::set(int x, int y, const Colour& c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    pixels[y * w + x] = c;
}

// The effective alpha is coverage times the colour's own alpha. Half-covering opaque white with
// opaque black gives a = 0.5 and outA = 1, so each channel becomes 127.5. On a fully transparent
// pixel the old colour drops out of the sums and the result is the new colour with alpha a, so
// edges drawn on an empty canvas do not darken.
void Canvas::blend(int x, int y, const Colour& c, float coverage) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    float a = std::clamp(coverage, 0.0f, 1.0f) * c.a;
    if (a <= 0) return;
    Colour& p = pixels[y * w + x];
    // "Over" with straight alpha; the pictures we make end fully opaque where they are drawn.
    float outA = a + p.a * (1 - a);
    if (outA <= 0) return;
    p.r = (c.r * a + p.r * p.a * (1 - a)) / outA;
    p.g = (c.g * a + p.g * p.a * (1 - a)) / outA;
    p.b = (c.b * a + p.b * p.a * (1 - a)) / outA;
    p.a = outA;
}

void Canvas::fillRect(int left, int top, int right, int bottom, const Colour& c) {
    for (int y = std::max(top, 0); y < std::min(bottom, h); ++y)
        for (int x = std::max(left, 0); x < std::min(right, w); ++x) set(x, y, c);
}

// The right end is inclusive here but exclusive in fillRect, hence the + 1: left 0 and right 9
// paint ten pixels.
void Canvas::horizontalRule(int y, int left, int right, const Colour& c) {
    fillRect(left, y, right + 1, y + 1, c);
}

void Canvas::verticalRule(int x, int top, int bottom, const Colour& c) {
    fillRect(x, top, x + 1, bottom + 1, c);
}

namespace {

// Coverage of a pixel by a band of half-width `half` around distance 0, estimated on a 4 x 4
// grid of samples: enough for one-pixel strokes to look smooth.
template <typename Distance>
void strokeBySamples(Canvas& canvas, int x0, int y0, int x1, int y1, double half,
                     const Colour& c, float opacity, Distance distance) {
    for (int y = std::max(y0, 0); y <= std::min(y1, canvas.height() - 1); ++y) {
        for (int x = std::max(x0, 0); x <= std::min(x1, canvas.width() - 1); ++x) {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    if (distance(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4) <= half) ++inside;
            // A one-pixel vertical line centred on x = 16 takes in two of the four sample columns
            // of pixel 15 and two of pixel 16, so each gets 8 / 16 of the opacity: 0.7 becomes
            // 0.35.
            if (inside) canvas.blend(x, y, c, opacity * inside / 16.0f);
        }
    }
}

}  // namespace

void Canvas::ring(double cx, double cy, double radius, double strokeWidth, const Colour& c,
                  float opacity) {
    double half = strokeWidth / 2;
    // The extra pixel makes up for truncating the centre to an integer when the box is placed.
    int reach = static_cast<int>(std::ceil(radius + half)) + 1;
    strokeBySamples(*this, static_cast<int>(cx) - reach, static_cast<int>(cy) - reach,
                    static_cast<int>(cx) + reach, static_cast<int>(cy) + reach, half, c,
                    opacity, [&](double px, double py) {
                        return std::fabs(std::hypot(px - cx, py - cy) - radius);
                    });
}

void Canvas::line(double x0, double y0, double x1, double y1, double strokeWidth,
                  const Colour& c, float opacity) {
    double half = strokeWidth / 2;
    double dx = x1 - x0, dy = y1 - y0;
    double lengthSquared = dx * dx + dy * dy;
    int left = static_cast<int>(std::floor(std::min(x0, x1) - half)) - 1;
    int right = static_cast<int>(std::ceil(std::max(x0, x1) + half)) + 1;
    int top = static_cast<int>(std::floor(std::min(y0, y1) - half)) - 1;
    int bottom = static_cast<int>(std::ceil(std::max(y0, y1) + half)) + 1;
    strokeBySamples(*this, left, top, right, bottom, half, c, opacity,
                    [&](double px, double py) {
                        // t is how far along the segment the sample projects. Clamping it to 0 to
                        // 1 measures samples beyond an end from that end point, which rounds the
                        // caps. A segment of zero length has no direction, so t stays 0, nothing
                        // is divided by zero and the stroke becomes a dot.
                        double t = lengthSquared > 0
                                       ? ((px - x0) * dx + (py - y0) * dy) / lengthSquared
                                       : 0;
                        t = std::clamp(t, 0.0, 1.0);
                        return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
                    });
}

namespace {

// Rows 0 to 8 stand on the baseline (row 8); rows 9 to 11 are the descender, of which the p
// reaches all three and the g two.
struct Glyph {
    char code;
    // A '#' paints a pixel and any other character leaves it as it was. The length of row 0 sets
    // the glyph's width, which is why the space still has a row of dots. Rows left out of an
    // initialiser are null pointers.
    const char* rows[12];
};

// clang-format off
const Glyph kCaptionGlyphs[] = {
    {'A', {"...#...", "..#.#..", "..#.#..", ".#...#.", ".#...#.", ".#####.", "#.....#", "#.....#", "#.....#", "", ""}},
    {'D', {"#####..", "#....#.", "#.....#", "#.....#", "#.....#", "#.....#", "#.....#", "#....#.", "#####..", "", ""}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#....", "#....", "#####", "", ""}},
    {'P', {"#####.", "#....#", "#....#", "#....#", "#####.", "#.....", "#.....", "#.....", "#.....", "", ""}},
    {'S', {".####.", "#....#", "#.....", "#.....", ".####.", ".....#", ".....#", "#....#", ".####.", "", ""}},
    {'T', {"#######", "...#...", "...#...", "...#...", "...#...", "...#...", "...#...", "...#...", "...#...", "", ""}},
    {'a', {".....", ".....", ".....", ".###.", "....#", ".####", "#...#", "#..##", ".##.#", "", ""}},
    {'c', {"....", "....", "....", ".###", "#...", "#...", "#...", "#...", ".###", "", ""}},
    {'d', {"....#", "....#", "....#", ".####", "#...#", "#...#", "#...#", "#...#", ".####", "", ""}},
    {'e', {".....", ".....", ".....", ".###.", "#...#", "#####", "#....", "#...#", ".###.", "", ""}},
    {'g', {".....", ".....", ".....", ".####", "#...#", "#...#", "#...#", "#...#", ".####", "....#", ".###."}},
    {'i', {".", "#", ".", "#", "#", "#", "#", "#", "#", "", ""}},
    {'l', {"#", "#", "#", "#", "#", "#", "#", "#", "#", "", ""}},
    {'m', {".......", ".......", ".......", "######.", "#..#..#", "#..#..#", "#..#..#", "#..#..#", "#..#..#", "", ""}},
    {'n', {".....", ".....", ".....", "####.", "#...#", "#...#", "#...#", "#...#", "#...#", "", ""}},
    {'o', {".....", ".....", ".....", ".###.", "#...#", "#...#", "#...#", "#...#", ".###.", "", ""}},
    {'p', {".....", ".....", ".....", "####.", "#...#", "#...#", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'r', {"....", "....", "....", "#.##", "##..", "#...", "#...", "#...", "#...", "", ""}},
    {'t', {"....", ".#..", ".#..", "####", ".#..", ".#..", ".#..", ".#..", "..##", "", ""}},
    {'u', {".....", ".....", ".....", "#...#", "#...#", "#...#", "#...#", "#...#", ".####", "", ""}},
    {':', {".", ".", ".", ".", "#", ".", ".", ".", "#", "", ""}},
    {' ', {"...", "", "", "", "", "", "", "", "", "", ""}},
};

const Glyph kCompassGlyphs[] = {
    {'N', {"#...#", "##..#", "##..#", "#.#.#", "#..##", "#..##", "#...#"}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'S', {".###.", "#...#", "#....", ".###.", "....#", "#...#", ".###."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
};
// clang-format on

const Glyph* findGlyph(const Glyph* table, std::size_t count, char code) {
    for (std::size_t i = 0; i < count; ++i)
        if (table[i].code == code) return &table[i];
    // Callers must test for null. The match is case-sensitive, and the table matters too: 'S' has
    // a different shape in each.
    return nullptr;
}

int glyphWidth(const Glyph& g) { return static_cast<int>(std::strlen(g.rows[0])); }

// rows must not exceed 12, the size of the glyph's array.
void drawGlyph(Canvas& canvas, int x, int top, const Glyph& g, int rows, const Colour& c) {
    for (int row = 0; row < rows; ++row) {
        const char* bits = g.rows[row];
        if (!bits) continue;
        for (int col = 0; bits[col]; ++col)
            if (bits[col] == '#') canvas.set(x + col, top + row, c);
    }
}

}  // namespace

// Counts one pixel between letters but none after the last: "PDop:" is 6 + 7 + 5 + 5 + 1 plus four
// gaps, 28 pixels. The steps must match those of drawCaption, or right-aligned captions shift.
int captionTextWidth(const char* text) {
    int width = 0;
    for (const char* p = text; *p; ++p) {
        const Glyph* g = findGlyph(kCaptionGlyphs, std::size(kCaptionGlyphs), *p);
        if (!g) continue;
        width += glyphWidth(*g) + (p[1] ? 1 : 0);
    }
    return width;
}

void drawCaption(Canvas& canvas, int x, int top, const char* text, const Colour& c) {
    for (const char* p = text; *p; ++p) {
        const Glyph* g = findGlyph(kCaptionGlyphs, std::size(kCaptionGlyphs), *p);
        if (!g) continue;
        drawGlyph(canvas, x, top, *g, kCaptionCapHeight + kCaptionDescent, c);
        x += glyphWidth(*g) + 1;
    }
}

void drawCompassLetter(Canvas& canvas, int x, int top, char letter, const Colour& c) {
    const Glyph* g = findGlyph(kCompassGlyphs, std::size(kCompassGlyphs), letter);
    if (g) drawGlyph(canvas, x, top, *g, kCompassLetterHeight, c);
}

}  // namespace picture
