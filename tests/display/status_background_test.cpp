/*
 * Checks the painted status background against the places and colours the view's layout relies on,
 * then the bitmap and icon files encoded from the painted canvases. The background is painted once
 * for the whole suite and the tests only read it through p(). Flat parts such as rules, captions
 * and white value areas are compared by exact colour, while the shaded globe is judged by
 * brightness. The bitmap test decodes the file by hand, so the encoder is checked against the file
 * layout and not against its own reader.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "display/status_geometry.h"
#include "tools/status-background/image_files.h"
#include "tools/status-background/status_background.h"

namespace {

using namespace picture;
using namespace statusview;

// Channels are floats, so both versions round before comparing. Alpha is left out; SizeAndOpacity
// checks it separately.
bool same(const Colour& c, const Rgb& want) {
    return std::lround(c.r) == want.r && std::lround(c.g) == want.g && std::lround(c.b) == want.b;
}

bool same(const Colour& c, const Colour& want) {
    return std::lround(c.r) == std::lround(want.r) && std::lround(c.g) == std::lround(want.g) &&
           std::lround(c.b) == std::lround(want.b);
}

// The weights add up to 1, so white gives 255 and the brightness limits in the tests are on the
// same 0 to 255 scale as the channels.
double luma(const Colour& c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

class Background : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The tests share this canvas, so none may
    // change it.
    static void SetUpTestSuite() { picture = new Canvas(paintStatusBackground()); }
    static void TearDownTestSuite() { delete picture; }
    static Canvas* picture;
    const Canvas& p() const { return *picture; }
};
Canvas* Background::picture = nullptr;

TEST_F(Background, SizeAndOpacity) {
    ASSERT_EQ(p().width(), 242);
    ASSERT_EQ(p().height(), 244);
    for (int y = 0; y < p().height(); ++y)
        for (int x = 0; x < p().width(); ++x) ASSERT_FLOAT_EQ(p().at(x, y).a, 1.0f) << x << "," << y;
}

TEST_F(Background, ColumnsOutsideTheWindowAreWhite) {
    for (int y = 0; y < 244; ++y) {
        EXPECT_TRUE(same(p().at(240, y), kWhite)) << y;
        EXPECT_TRUE(same(p().at(241, y), kWhite)) << y;
    }
}

TEST_F(Background, RulesOfTheBandAndColumn) {
    for (int x = 0; x < 240; ++x) {
        EXPECT_TRUE(same(p().at(x, 149), kBlack)) << x;
        EXPECT_TRUE(same(p().at(x, 203), kBlack)) << x;
        for (int y : {155, 165, 175, 185}) EXPECT_TRUE(same(p().at(x, y), kGuideGreen)) << x << "," << y;
        // Nothing else in the band: the bars and labels are drawn over plain white.
        for (int y = 150; y <= 202; ++y) {
            if (y != 155 && y != 165 && y != 175 && y != 185) {
                ASSERT_TRUE(same(p().at(x, y), kWhite)) << x << "," << y;
            }
        }
    }
    for (int y = 0; y <= 148; ++y) EXPECT_TRUE(same(p().at(149, y), kRuleGrey)) << y;
    for (int x = 150; x < 240; ++x) {
        EXPECT_TRUE(same(p().at(x, 54), kRuleGrey)) << x;
        EXPECT_TRUE(same(p().at(x, 116), kRuleGrey)) << x;
    }
}

// Rows and columns that hold caption ink inside a region.
struct Ink {
    // Starts inside out, so the first ink pixel sets all four sides. A region without ink keeps
    // top 1000 and bottom -1, which makes the row checks fail for a missing caption.
    int top = 1000, bottom = -1, left = 1000, right = -1;
};

// All four bounds are inclusive and must lie inside the picture. White and the grey rules are
// skipped; any other colour but the caption ink is reported, yet still widens the box.
Ink inkIn(const Canvas& p, int left, int top, int right, int bottom) {
    Ink ink;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const Colour& c = p.at(x, y);
            if (same(c, kWhite) || same(c, kRuleGrey)) continue;
            EXPECT_TRUE(same(c, kCaptionInk)) << "stray colour at " << x << "," << y;
            ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
        }
    return ink;
}

TEST_F(Background, CaptionsSitInTheirRows) {
    // The first and last row of caption ink in each row of captions.
    const struct {
        int left, right, top, bottom;
    } rows[] = {
        {150, 239, 3, 11},     // Date:
        {150, 239, 29, 37},    // Time:
        {150, 239, 59, 69},    // Longitude:
        {150, 239, 89, 97},    // Latitude:
        {150, 184, 120, 131},  // Dop:, left of its value at x 185
        {0, 174, 210, 221},    // Direction: and Speed:, left of their values at x 65 and 175
        {0, 174, 227, 238},    // Altitude: and PDop:
    };
    for (const auto& r : rows) {
        // The three extra rows on either side reveal ink that has slipped out of its row. They
        // stay clear of the neighbours: rows 210 to 221 are searched down to 224, and the next
        // captions start at 227.
        Ink ink = inkIn(p(), r.left, r.top - 3, r.right, r.bottom + 3);
        EXPECT_EQ(ink.top, r.top) << r.top;
        EXPECT_EQ(ink.bottom, r.bottom) << r.top;
        EXPECT_LE(ink.right, r.right);
    }
    // Each lower caption on its own side of its row.
    for (int top : {210, 227}) {
        EXPECT_LT(inkIn(p(), 0, top, 64, top + 11).right, 65) << top;
        EXPECT_GE(inkIn(p(), 120, top, 174, top + 11).left, 120) << top;
    }
    // Between the rows there is no ink at all: values go there.
    for (int y : {12, 13, 20, 26, 38, 45, 70, 80, 98, 105, 132, 140})
        for (int x = 150; x < 240; ++x) EXPECT_TRUE(same(p().at(x, y), kWhite)) << x << "," << y;
    // These columns, and those from 175 on, take the values of the two lower rows, so the picture
    // must leave them blank from just below the band's rule at 203 to the bottom.
    for (int x = 65; x < 120; ++x)
        for (int y = 204; y < 244; ++y) ASSERT_TRUE(same(p().at(x, y), kWhite)) << x << "," << y;
    for (int x = 175; x < 242; ++x)
        for (int y = 204; y < 244; ++y) ASSERT_TRUE(same(p().at(x, y), kWhite)) << x << "," << y;
}

TEST_F(Background, GlobeWithCrossRingsAndCompassBoxesOnADarkBackground) {
    // Dark corners, a lighter globe.
    for (auto [x, y] : {std::pair{0, 0}, {148, 0}, {0, 148}, {148, 148}})
        EXPECT_LT(luma(p().at(x, y)), 50) << x << "," << y;
    EXPECT_GT(luma(p().at(60, 55)), 90);
    // The cross through the zenith, white over the globe.
    for (int d : {-50, -40, -20, -5, 5, 20, 40, 50}) {
        EXPECT_GT(luma(p().at(kZenithX, kZenithY + d)), 200) << d;
        EXPECT_GT(luma(p().at(kZenithX + d, kZenithY)), 200) << d;
    }
    // Rings at the horizon and at half its radius: brighter than the globe beside them.
    for (double radius : {kHorizonRadius, kHorizonRadius / 2}) {
        // Sixteen samples, clockwise from the top. The half step puts the first at 11.25 degrees
        // and the rest 22.5 apart, so none falls on the cross, whose white would pass for a ring.
        for (int k = 0; k < 16; ++k) {
            double angle = (k + 0.5) * 2 * std::acos(-1.0) / 16;
            int x = static_cast<int>(kZenithX + 0.5 + radius * std::sin(angle));
            int y = static_cast<int>(kZenithY + 0.5 - radius * std::cos(angle));
            // Truncating to whole pixels can land just beside the thin line, so the brightest of
            // the pixel and its four neighbours counts.
            double ring = std::max({luma(p().at(x, y)), luma(p().at(x + 1, y)), luma(p().at(x, y + 1)),
                                    luma(p().at(x - 1, y)), luma(p().at(x, y - 1))});
            // The globe to compare with is taken 5 pixels further in at the same angle, clear of
            // the ring and under similar shading.
            int ix = static_cast<int>(kZenithX + 0.5 + (radius - 5) * std::sin(angle));
            int iy = static_cast<int>(kZenithY + 0.5 - (radius - 5) * std::cos(angle));
            EXPECT_GT(ring, luma(p().at(ix, iy)) + 60) << radius << " at " << k;
        }
    }
    // The compass boxes at the ends of the cross: dark inside a lighter border.
    const int reach = static_cast<int>(kHorizonRadius);
    for (auto [x, y] : {std::pair{kZenithX, kZenithY - reach}, {kZenithX + reach, kZenithY},
                        {kZenithX, kZenithY + reach}, {kZenithX - reach, kZenithY}}) {
        int box = 0, letter = 0;
        // The box is 9 x 11 pixels around its centre, with (x - 4, y - 5) as its top left corner.
        // The limits are loose on purpose of shape: fill and pure white are only counted, and a
        // pixel of another shade counts as neither.
        for (int dy = -5; dy <= 5; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                if (same(p().at(x + dx, y + dy), kCompassBox)) ++box;
                if (same(p().at(x + dx, y + dy), kWhite)) ++letter;
            }
        EXPECT_GT(box, 20) << x << "," << y;
        EXPECT_GT(letter, 8) << x << "," << y;
        EXPECT_TRUE(same(p().at(x - 4, y - 5), kCompassBorder)) << x << "," << y;
    }
    // No pure blue or red anywhere: those are the satellites'.
    for (int y = 0; y < 244; ++y)
        for (int x = 0; x < 242; ++x) {
            ASSERT_FALSE(same(p().at(x, y), kUsedDot));
            ASSERT_FALSE(same(p().at(x, y), kUnusedDot));
        }
}

std::uint32_t read32(const std::vector<std::uint8_t>& b, std::size_t at) {
    // Little-endian. The top byte is widened before its shift, because a value of 128 or more
    // shifted by 24 does not fit a signed int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

TEST_F(Background, PaletteBitmapKeepsTheLayoutColoursExactly) {
    IndexedImage indexed = quantise(p(), kStatusExactColours, kStatusExactColourCount);
    ASSERT_LE(indexed.palette.size(), 256u);
    std::vector<std::uint8_t> file = encodeBitmap(indexed);

    ASSERT_EQ(file[0], 'B');
    ASSERT_EQ(file[1], 'M');
    EXPECT_EQ(read32(file, 2), file.size());
    // The pixels start after the 14-byte file header, the 40-byte info header and 256 palette
    // entries of 4 bytes, at 1078. The palette takes this full size even if fewer colours are
    // used.
    EXPECT_EQ(read32(file, 10), 14u + 40 + 1024);
    EXPECT_EQ(read32(file, 14), 40u);
    EXPECT_EQ(read32(file, 18), 242u);
    EXPECT_EQ(read32(file, 22), 244u);
    EXPECT_EQ(file[28], 8);
    EXPECT_EQ(read32(file, 30), 0u);
    // Rows are padded to a multiple of 4 bytes, so 242 pixels take 244.
    EXPECT_EQ(file.size(), 14u + 40 + 1024 + 244 * 244);

    // Read the pixels back from the file, bottom-up rows of 244 bytes.
    auto pixel = [&](int x, int y) {
        // Row 0 of the picture is the last in the file: pixel (0, 0) is at 1078 + 243 * 244 =
        // 60370, and (0, 243) at 1078.
        std::uint8_t index = file[1078 + static_cast<std::size_t>(243 - y) * 244 + x];
        // Palette entries begin at 54 and store blue, green, red and a spare byte, so index 3 has
        // its blue at 66 and its red at 68.
        std::size_t at = 54 + index * 4u;
        return Colour{static_cast<float>(file[at + 2]), static_cast<float>(file[at + 1]),
                      static_cast<float>(file[at]), 1};
    };
    double worst = 0;
    for (int y = 0; y < 244; ++y)
        for (int x = 0; x < 242; ++x) {
            const Colour& want = p().at(x, y);
            Colour got = pixel(x, y);
            // Only the globe's square may lose precision to the palette. Elsewhere each pixel must
            // come back exactly; inside, the largest error of any single channel is kept for the
            // limit below.
            bool sky = x <= kSkyRight && y <= kSkyBottom;
            if (!sky) {
                ASSERT_TRUE(same(got, want)) << x << "," << y;
            } else {
                worst = std::max({worst, std::fabs(double(got.r) - want.r),
                                  std::fabs(double(got.g) - want.g),
                                  std::fabs(double(got.b) - want.b)});
            }
        }
    // The globe's shading survives the 256 colours.
    EXPECT_LT(worst, 16);
    // Painting, quantising and encoding afresh must give the same bytes, so nothing in the chain
    // may depend on chance or on leftover state.
    EXPECT_EQ(encodeBitmap(quantise(paintStatusBackground(), kStatusExactColours,
                                    kStatusExactColourCount)),
              file);
}

TEST(ProgramIcon, TwoSizesWithTransparentCorners) {
    Canvas large = paintProgramIcon(32), small = paintProgramIcon(16);
    EXPECT_FLOAT_EQ(large.at(0, 0).a, 0);
    EXPECT_FLOAT_EQ(large.at(16, 16).a, 1);
    EXPECT_FLOAT_EQ(small.at(0, 15).a, 0);
    EXPECT_FLOAT_EQ(small.at(8, 8).a, 1);
    std::vector<std::uint8_t> icon = encodeIcon({&large, &small});
    ASSERT_GE(icon.size(), 6u + 32);
    EXPECT_EQ(icon[2], 1);  // an icon, not a cursor
    EXPECT_EQ(icon[4], 2);  // two images
    EXPECT_EQ(icon[6], 32);
    EXPECT_EQ(icon[6 + 16], 16);
    // The directory has a 6-byte header and 16-byte entries, so the entries start at 6 and 22,
    // with the image's size at 8 and its offset at 12 in each. Two entries end at 38, where the
    // first image begins.
    std::uint32_t size32 = read32(icon, 6 + 8), offset32 = read32(icon, 6 + 12);
    std::uint32_t size16 = read32(icon, 22 + 8), offset16 = read32(icon, 22 + 12);
    EXPECT_EQ(offset32, 38u);
    // Info header, 4 bytes a pixel, then a mask of one bit a pixel: 40 + 4096 + 128 = 4264, which
    // puts the second image at 4302.
    EXPECT_EQ(size32, 40u + 32 * 32 * 4 + 4 * 32);
    EXPECT_EQ(offset16, offset32 + size32);
    // A mask row of 16 bits needs 2 bytes but is padded to 4, giving 40 + 1024 + 64 = 1128.
    EXPECT_EQ(size16, 40u + 16 * 16 * 4 + 4 * 16);
    EXPECT_EQ(icon.size(), offset16 + size16);
    EXPECT_EQ(read32(icon, offset32 + 8), 64u);  // height counts the AND mask
}

}  // namespace
