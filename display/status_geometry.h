// Where things sit in the status view. The background picture (tools/status-background) and
// the layout of the values drawn over it (status_layout) both follow these numbers, so the
// dots land on the picture's rings and the values beside its captions.
#pragma once

namespace statusview {

// The window is 240 pixels wide; the picture is two columns wider, and those stay white.
inline constexpr int kViewWidth = 240;
inline constexpr int kPictureWidth = 242;
inline constexpr int kPictureHeight = 244;

// Sky plot: zenith in the middle, north up, azimuth clockwise, 0.7 pixel per degree of
// elevation, so the horizon is a circle of radius 63.
inline constexpr int kZenithX = 78;
inline constexpr int kZenithY = 73;
inline constexpr double kPixelsPerDegree = 0.7;
inline constexpr double kHorizonRadius = 90 * kPixelsPerDegree;
// Degrees to radians with pi taken as 3.1416, as the plot has always been drawn; the dots of
// a satellite near the horizon sit a pixel off where exact pi would put them.
inline constexpr double kRadiansPerDegree = 0.017453333333333335;

// The sky-plot square and the caption column beside it.
inline constexpr int kSkyRight = 148;     // last column of the sky plot
inline constexpr int kSkyBottom = 148;    // last row of the sky plot
inline constexpr int kColumnRuleX = 149;  // grey rule between plot and captions
inline constexpr int kCaptionLeft = 150;
inline constexpr int kColumnRuleRows[] = {54, 116};

// Signal-bar band: one slot of 20 pixels per satellite entry, bars standing on row 185.
inline constexpr int kBandTopRule = 149;     // black
inline constexpr int kBandBottomRule = 203;  // black
inline constexpr int kBandGuideRows[] = {155, 165, 175, 185};
inline constexpr int kSlotWidth = 20;
inline constexpr int kBarBaseline = 185;
inline constexpr int kBarInsetLeft = 2;
inline constexpr int kBarInsetRight = 16;
inline constexpr int kSnrTextTop = 170;
inline constexpr int kLabelTop = 186;

// Colours of the picture that drawing code and tests refer to.
struct Rgb {
    unsigned char r, g, b;
};
inline constexpr Rgb kWhite = {255, 255, 255};
inline constexpr Rgb kBlack = {0, 0, 0};
inline constexpr Rgb kRuleGrey = {160, 160, 164};
inline constexpr Rgb kGuideGreen = {192, 220, 192};

// Colours of the values drawn over the picture.
inline constexpr Rgb kUsedDot = {0, 0, 255};
inline constexpr Rgb kUnusedDot = {255, 0, 0};
inline constexpr Rgb kUsedBar = {0, 0, 200};
inline constexpr Rgb kUnusedBarOutline = {200, 0, 0};

}  // namespace statusview
