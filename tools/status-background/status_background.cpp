/*
 * Paints the status view's background and the program icon in code. The background is built in
 * layers whose order matters, since later ones cover earlier ones: sky and globe, stars,
 * graticule, sky plot marks, then the rules and captions. Both pictures shade their globe with
 * globeAt and smooth its edge by averaging 4 x 4 samples per pixel. The flat colours of rules,
 * captions and compass boxes are listed in kStatusExactColours, which the caller hands to the
 * palette step so that they survive the reduction to 256 colours unchanged.
 */
#include "tools/status-background/status_background.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "display/status_geometry.h"

namespace picture {

using namespace statusview;

const CaptionPlacement kStatusCaptions[] = {
    {"Date:", CaptionPlacement::kFromLeft, 154, 3},
    {"Time:", CaptionPlacement::kFromLeft, 154, 29},
    {"Longitude:", CaptionPlacement::kFromLeft, 154, 59},
    {"Latitude:", CaptionPlacement::kFromLeft, 154, 89},
    {"Dop:", CaptionPlacement::kFromLeft, 154, 120},
    // The lower captions end four pixels before the value beside them (x 65 and x 175), in
    // rows 210-221 and 227-238 with their descenders.
    {"Direction:", CaptionPlacement::kToRight, 61, 210},
    {"Speed:", CaptionPlacement::kToRight, 171, 210},
    {"Altitude:", CaptionPlacement::kToRight, 61, 227},
    {"PDop:", CaptionPlacement::kToRight, 171, 227},
};

// For a caption anchored on the right, x is its last pixel column, hence the + 1: "PDop:" is 28
// pixels wide and ends at 171, so it starts at 144.
int captionLeft(const CaptionPlacement& caption) {
    if (caption.anchor == CaptionPlacement::kFromLeft) return caption.x;
    return caption.x - captionTextWidth(caption.text) + 1;
}
const int kStatusCaptionCount = static_cast<int>(std::size(kStatusCaptions));

namespace {

Colour fromRgb(const Rgb& c) { return rgb(c.r, c.g, c.b); }

const Colour kWhiteInk = fromRgb(kWhite);

// Continuous coordinates of the zenith: the middle of pixel (78, 73), where the cross runs.
constexpr double kCentreX = kZenithX + 0.5;
constexpr double kCentreY = kZenithY + 0.5;
constexpr double kGlobeRadius = 67;
constexpr double kHaloWidth = 9;

struct Vector {
    double x, y, z;
};

Vector normalised(Vector v) {
    double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / n, v.y / n, v.z / n};
}

// Deep space, a little lighter at the top.
Colour spaceAt(int x, int y) {
    // t runs from 0 at the top left corner of the sky to 1 at the bottom right, so the gradient is
    // slanted: a step to the right counts about a third as much as a step down.
    float t = static_cast<float>(y + x * 0.35) / (kSkyBottom + kSkyRight * 0.35f);
    return mix(rgb(24, 34, 64), rgb(7, 11, 26), t);
}

// The globe's surface colour at unit-disc position (nx, ny), lit from the upper left.
Colour globeAt(double nx, double ny) {
    // Height of the unit sphere above the disc, toward the viewer. The max keeps rounding at the
    // rim from handing the square root a negative number.
    double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
    const Vector light = normalised({-0.45, -0.6, 0.66});
    double diffuse = std::max(0.0, nx * light.x + ny * light.y + nz * light.z);
    Colour c = mix(rgb(12, 38, 62), rgb(78, 146, 172), static_cast<float>(0.12 + 0.88 * diffuse));
    // A soft highlight where the light is reflected toward the viewer.
    Vector half = normalised({light.x, light.y, light.z + 1});
    // The half vector lies midway between the light and the viewer's direction, which is z. The
    // power of 24 confines the highlight to a small spot: a cosine of 0.9 already falls to about
    // 0.08.
    double spec = std::pow(std::max(0.0, nx * half.x + ny * half.y + nz * half.z), 24);
    return mix(c, rgb(220, 240, 248), static_cast<float>(0.35 * spec));
}

void paintSpaceAndGlobe(Canvas& canvas) {
    for (int y = 0; y <= kSkyBottom; ++y) {
        for (int x = 0; x <= kSkyRight; ++x) {
            Colour c = spaceAt(x, y);
            double d = std::hypot(x + 0.5 - kCentreX, y + 0.5 - kCentreY);
            if (d > kGlobeRadius && d < kGlobeRadius + kHaloWidth) {
                // The glow falls off with the square of t: halfway out, at d = 71.5, t is 0.5 and
                // the strength 0.42 * 0.25 = 0.105.
                double t = 1 - (d - kGlobeRadius) / kHaloWidth;
                c = mix(c, rgb(70, 136, 186), static_cast<float>(0.42 * t * t));
            }
            canvas.set(x, y, c);
            // The globe's edge by coverage of 4 x 4 samples.
            int inside = 0;
            Colour sum = {0, 0, 0, 0};
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    double px = x + (sx + 0.5) / 4 - kCentreX;
                    double py = y + (sy + 0.5) / 4 - kCentreY;
                    if (px * px + py * py > kGlobeRadius * kGlobeRadius) continue;
                    Colour g = globeAt(px / kGlobeRadius, py / kGlobeRadius);
                    sum = {sum.r + g.r, sum.g + g.g, sum.b + g.b, 1};
                    ++inside;
                }
            }
            // The colour is averaged over the inside samples only, and blend applies the coverage.
            // Dividing the sum by 16 instead would darken the rim.
            if (inside)
                canvas.blend(x, y, {sum.r / inside, sum.g / inside, sum.b / inside, 1},
                             inside / 16.0f);
        }
    }
}

// A few faint stars around the globe; a fixed seed keeps the picture the same every build.
void paintStars(Canvas& canvas) {
    std::uint32_t seed = 0x0B15C;
    // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on every platform. The
    // lowest 8 bits are dropped because the low bits of this kind of generator repeat after short
    // periods.
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    for (int i = 0; i < 70; ++i) {
        int x = static_cast<int>(next() % (kSkyRight + 1));
        int y = static_cast<int>(next() % (kSkyBottom + 1));
        float brightness = 0.25f + 0.5f * static_cast<float>(next() % 100) / 100;
        double d = std::hypot(x + 0.5 - kCentreX, y + 0.5 - kCentreY);
        // The test comes after all three numbers are drawn, so a skipped star uses up as many as a
        // painted one, and the other stars stay where they are if the globe's size changes.
        if (d < kGlobeRadius + kHaloWidth) continue;
        canvas.blend(x, y, rgb(220, 230, 255), brightness);
    }
}

// Meridians and parallels of a globe tilted toward the viewer, faint, fading at the limb.
void paintGraticule(Canvas& canvas) {
    const double tilt = 0.42, turn = 0.35;
    // Maps latitude and longitude in radians to canvas coordinates and returns the depth, positive
    // on the side facing the viewer. sy subtracts because canvas rows count downward.
    auto project = [&](double latitude, double longitude, double& sx, double& sy) {
        double x = std::cos(latitude) * std::sin(longitude + turn);
        double y = std::sin(latitude);
        double z = std::cos(latitude) * std::cos(longitude + turn);
        // Tip the north pole toward the viewer.
        double y2 = y * std::cos(tilt) - z * std::sin(tilt);
        double z2 = y * std::sin(tilt) + z * std::cos(tilt);
        sx = kCentreX + kGlobeRadius * x;
        sy = kCentreY - kGlobeRadius * y2;
        return z2;
    };
    const Colour ink = rgb(170, 214, 230);
    const double pi = std::acos(-1.0);
    // point takes a position from 0 to 1 along a curve, sets its canvas coordinates and returns
    // its depth. A segment is drawn only when both ends face the viewer, which also keeps the
    // square root's argument positive. The opacity is 0.2 at depth 1, 0.1 at depth 0.25, and nears
    // 0 at the limb.
    auto stroke = [&](auto point, int steps) {
        double px = 0, py = 0;
        double pz = point(0, px, py);
        for (int k = 1; k <= steps; ++k) {
            double qx, qy;
            double qz = point(static_cast<double>(k) / steps, qx, qy);
            if (pz > 0 && qz > 0)
                canvas.line(px, py, qx, qy, 0.9, ink,
                            static_cast<float>(0.2 * std::sqrt(std::min(pz, qz))));
            px = qx, py = qy, pz = qz;
        }
    };
    // Twelve half circles from pole to pole, 30 degrees apart; the parallels after them run from
    // -60 to 60 degrees in the same steps.
    for (int m = 0; m < 12; ++m) {
        double longitude = m * pi / 6;
        stroke([&](double t, double& x, double& y) {
            return project(-pi / 2 + t * pi, longitude, x, y);
        }, 48);
    }
    for (int p = -2; p <= 2; ++p) {
        double latitude = p * pi / 6;
        stroke([&](double t, double& x, double& y) {
            return project(latitude, t * 2 * pi, x, y);
        }, 96);
    }
}

void paintSkyPlotMarks(Canvas& canvas) {
    // Rings at the horizon and at 45 degrees of elevation.
    canvas.ring(kCentreX, kCentreY, kHorizonRadius, 1.1, kWhiteInk, 0.95f);
    canvas.ring(kCentreX, kCentreY, kHorizonRadius / 2, 1.0, kWhiteInk, 0.8f);
    int reach = static_cast<int>(kHorizonRadius);
    for (int y = kZenithY - reach; y <= kZenithY + reach; ++y)
        canvas.blend(kZenithX, y, kWhiteInk, 0.85f);
    // The vertical stroke has already blended the centre pixel; a second pass would make it whiter
    // than the rest of the cross.
    for (int x = kZenithX - reach; x <= kZenithX + reach; ++x)
        if (x != kZenithX) canvas.blend(x, kZenithY, kWhiteInk, 0.85f);

    // The compass letters sit in small boxes on the horizon ring, at the ends of the cross.
    struct Box {
        char letter;
        int centreX, centreY;
    };
    const Box boxes[] = {{'N', kZenithX, kZenithY - reach},
                         {'E', kZenithX + reach, kZenithY},
                         {'S', kZenithX, kZenithY + reach},
                         {'W', kZenithX - reach, kZenithY}};
    for (const Box& b : boxes) {
        // The box is the 5 x 7 letter plus a pixel of border and one of padding on each side, 9 x
        // 11 in all. The integer halves 4 and 5 put its middle pixel on the centre, so it spans
        // centreX - 4 to centreX + 4.
        int left = b.centreX - (kCompassLetterWidth + 4) / 2;
        int top = b.centreY - (kCompassLetterHeight + 4) / 2;
        int right = left + kCompassLetterWidth + 4;  // exclusive
        int bottom = top + kCompassLetterHeight + 4;
        canvas.fillRect(left, top, right, bottom, kCompassBorder);
        canvas.fillRect(left + 1, top + 1, right - 1, bottom - 1, kCompassBox);
        drawCompassLetter(canvas, left + 2, top + 2, b.letter, kWhiteInk);
    }
}

// Rules and captions are set rather than blended, so their pixels carry the listed exact colours.
// Rule ends are inclusive, hence kViewWidth - 1.
void paintColumnAndBand(Canvas& canvas) {
    const Colour grey = fromRgb(kRuleGrey), black = fromRgb(kBlack),
                 green = fromRgb(kGuideGreen);
    canvas.verticalRule(kColumnRuleX, 0, kSkyBottom, grey);
    for (int y : kColumnRuleRows) canvas.horizontalRule(y, kCaptionLeft, kViewWidth - 1, grey);
    canvas.horizontalRule(kBandTopRule, 0, kViewWidth - 1, black);
    for (int y : kBandGuideRows) canvas.horizontalRule(y, 0, kViewWidth - 1, green);
    canvas.horizontalRule(kBandBottomRule, 0, kViewWidth - 1, black);

    for (const CaptionPlacement& c : kStatusCaptions) {
        drawCaption(canvas, captionLeft(c), c.top, c.text, kCaptionInk);
    }
}

}  // namespace

const Colour kStatusExactColours[] = {
    fromRgb(kWhite), fromRgb(kBlack), fromRgb(kRuleGrey), fromRgb(kGuideGreen),
    kCaptionInk,     kCompassBox,     kCompassBorder,
};
const int kStatusExactColourCount = static_cast<int>(std::size(kStatusExactColours));

Canvas paintStatusBackground() {
    // Starting from opaque white keeps the pixels opaque through the blends; quantise does not
    // look at alpha.
    Canvas canvas(kPictureWidth, kPictureHeight, kWhiteInk);
    paintSpaceAndGlobe(canvas);
    paintStars(canvas);
    paintGraticule(canvas);
    paintSkyPlotMarks(canvas);
    paintColumnAndBand(canvas);
    return canvas;
}

Canvas paintProgramIcon(int size) {
    Canvas canvas(size, size, {0, 0, 0, 0});
    // Measures are given for a 32-pixel icon and scaled: at size 16, s is 0.5 and the radius 7.5.
    double s = size / 32.0;
    double c = size / 2.0, radius = 15 * s;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int inside = 0;
            Colour sum = {0, 0, 0, 0};
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    double px = x + (sx + 0.5) / 4 - c, py = y + (sy + 0.5) / 4 - c;
                    if (px * px + py * py > radius * radius) continue;
                    Colour g = globeAt(px / radius, py / radius);
                    sum = {sum.r + g.r, sum.g + g.g, sum.b + g.b, 1};
                    ++inside;
                }
            }
            if (inside)
                canvas.blend(x, y, {sum.r / inside, sum.g / inside, sum.b / inside, 1},
                             inside / 16.0f);
        }
    }
    // The globe's dark outline keeps the icon readable on light and dark backgrounds.
    canvas.ring(c, c, radius - 0.5, 1.0, rgb(8, 24, 44), 0.9f);
    // Strokes are one pixel wide at any size, so on a 16-pixel icon the inner ring and the cross
    // would take up much of the globe; they are left out there.
    if (size >= 24) {
        canvas.ring(c, c, radius * 0.62, 1.0, kWhiteInk, 0.85f);
        canvas.line(c, c - radius + 2 * s, c, c + radius - 2 * s, 1.0, kWhiteInk, 0.7f);
        canvas.line(c - radius + 2 * s, c, c + radius - 2 * s, c, 1.0, kWhiteInk, 0.7f);
    }
    // A satellite used in the solution and one that is not, as the status view shows them.
    auto dot = [&](double x, double y, double r, const Rgb& fill) {
        for (int py = 0; py < size; ++py)
            for (int px = 0; px < size; ++px) {
                int inside = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        if (std::hypot(px + (sx + 0.5) / 4 - x, py + (sy + 0.5) / 4 - y) <= r)
                            ++inside;
                if (inside) canvas.blend(px, py, fromRgb(fill), inside / 16.0f);
            }
        canvas.ring(x, y, r, 1.0, fromRgb(kBlack), 0.9f);
    };
    // At size 32 this dot is centred on (23.5, 8.5) with radius 4.2; at size 16, on (11.75, 4.25)
    // with radius 2.1.
    dot(c + 7.5 * s, c - 7.5 * s, 4.2 * s, kUsedDot);
    if (size >= 24) dot(c - 6.5 * s, c + 8 * s, 3.4 * s, kUnusedDot);
    return canvas;
}

}  // namespace picture
