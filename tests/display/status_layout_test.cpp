/*
 * Runs layoutStatusView on hand-made GPS records and compares the texts, rectangles and satellite
 * marks it fills in with literal numbers. FixedMeasure replaces a real font, so no window is
 * needed and a text's width follows from its length. The usual path is a record from
 * fixWithFields, altered for the case, passed through layOut and read back from the returned
 * layout, with field texts going through fieldText. Where the Pocket PC and desktop builds differ,
 * kPocketPc picks the expected value, so one run checks one build's numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "base/variant.h"
#include "display/status_geometry.h"
#include "display/status_layout.h"
#include "tests/display/fix_fixture.h"

namespace {

// Every character 7 pixels wide and 13 high, roughly the desktop's 10-point font.
class FixedMeasure : public TextMeasure {
public:
    TextExtent measure(const char*, int length) override {
        ++calls;
        return {7 * length, 13};
    }
    int calls = 0;
};

// SYSTEMTIME puts the day of the week third: 5 is Friday and 19 the day, so this is 2004/11/19,
// 08:05:09.
const SYSTEMTIME kLocal = {2004, 11, 5, 19, 8, 5, 9, 0};

StatusLayout layOut(const GpsFix& fix, const SYSTEMTIME& local = kLocal) {
    FixedMeasure measure;
    StatusLayout layout{};
    layoutStatusView(fix, local, measure, &layout);
    return layout;
}

// Also checks that the stored length agrees with the terminator. It uses EXPECT because gtest's
// ASSERT macros need a function returning void.
std::string fieldText(const StatusLayout& layout, StatusField field) {
    const ViewText& t = layout.fields[field];
    EXPECT_EQ(t.length, static_cast<int>(std::strlen(t.text)));
    return std::string(t.text, static_cast<std::size_t>(t.length));
}

// Degrees are padded to three places and minutes to two, so 25 and 2 gain leading spaces; seconds
// are not padded. The trailing blanks are part of the texts.
TEST(StatusLayout, FieldTextsOfAFullFix) {
    StatusLayout layout = layOut(fixWithFields());
    EXPECT_EQ(fieldText(layout, kDateField), "2004/11/19");
    EXPECT_EQ(fieldText(layout, kTimeField), "08:05:09");
    EXPECT_EQ(fieldText(layout, kLatitudeField), "N  25' 2'12.3\" ");
    EXPECT_EQ(fieldText(layout, kLongitudeField), "E 121'33'7.1\" ");
    EXPECT_EQ(fieldText(layout, kDopField), "1.2 ");
    EXPECT_EQ(fieldText(layout, kFixModeField), "Acquiring: 3D");
    EXPECT_EQ(fieldText(layout, kDirectionField), "NE 5");
    EXPECT_EQ(fieldText(layout, kSpeedField), "18 km/hr");
    EXPECT_EQ(fieldText(layout, kAltitudeField), "12 m");
    EXPECT_EQ(fieldText(layout, kPdopField), "2.0 ");
}

TEST(StatusLayout, EachFieldHasItsRectangle) {
    struct Case {
        StatusField field;
        ViewRect rect;
    };
    // The one rectangle here that depends on the build: its bottom edge is 3 pixels higher on
    // Pocket PC.
    const ViewRect latitude = kPocketPc ? ViewRect{160, 100, 240, 112} : ViewRect{160, 100, 240, 115};
    const Case cases[] = {
        {kDateField, {165, 13, 240, 30}},      {kTimeField, {165, 37, 240, 50}},
        {kLatitudeField, latitude},            {kLongitudeField, {160, 70, 240, 85}},
        {kDopField, {185, 117, 240, 130}},     {kFixModeField, {150, 132, 240, 146}},
        {kDirectionField, {65, 207, 120, 225}}, {kSpeedField, {175, 207, 240, 225}},
        {kAltitudeField, {65, 225, 120, 245}}, {kPdopField, {175, 225, 240, 245}},
    };
    StatusLayout layout = layOut(fixWithFields());
    for (const Case& c : cases) {
        const ViewRect& r = layout.fields[c.field].rect;
        EXPECT_EQ(r.left, c.rect.left) << c.field;
        EXPECT_EQ(r.top, c.rect.top) << c.field;
        EXPECT_EQ(r.right, c.rect.right) << c.field;
        EXPECT_EQ(r.bottom, c.rect.bottom) << c.field;
    }
}

// A NUL letter ends the text built so far, so the degrees and minutes after it are lost while the
// seconds still appear.
TEST(StatusLayout, BeforeTheFirstRmcTheHemisphereCutsTheTextsShort) {
    GpsFix fix{};  // all zero: NUL hemispheres
    StatusLayout layout = layOut(fix);
    EXPECT_EQ(fieldText(layout, kLatitudeField), "0.0\" ");
    EXPECT_EQ(fieldText(layout, kLongitudeField), "0.0\" ");
    EXPECT_EQ(fieldText(layout, kDirectionField), "");
    EXPECT_EQ(fieldText(layout, kFixModeField), "");
    EXPECT_EQ(fieldText(layout, kSpeedField), "0 km/hr");
    EXPECT_EQ(fieldText(layout, kAltitudeField), "0 m");
    EXPECT_EQ(fieldText(layout, kDopField), "0.0 ");

    // Only the longitude letter missing: the direction keeps the latitude letter alone.
    fix.latHemisphere = 'S';
    // A course that is not zero shows that its figure is dropped too, not just the missing letter.
    fix.course = 270;
    EXPECT_EQ(fieldText(layOut(fix), kDirectionField), "S");
}

// Modes other than '1' to '3' must give an empty text, the NUL of a fresh record included.
TEST(StatusLayout, FixModeTexts) {
    const struct {
        char mode;
        const char* text;
    } cases[] = {{'1', "Acquiring: No Fix"}, {'2', "Acquiring: 2D"}, {'3', "Acquiring: 3D"},
                 {'4', ""}, {'\0', ""}, {'A', ""}};
    for (const auto& c : cases) {
        GpsFix fix = fixWithFields();
        fix.fixMode = c.mode;
        // Printed as a number, since a NUL mode would be unreadable in the failure message.
        EXPECT_EQ(fieldText(layOut(fix), kFixModeField), c.text) << int(c.mode);
    }
}

// Converting a double outside int's range is undefined in C++, so huge values must stop at the int
// limits and NaN must become 0. Truncation shows in -3.7, which gives -3 where rounding down would
// give -4, and in 53.76 knots, which rounding would show as 100.
TEST(StatusLayout, SpeedAndAltitudeTruncateTowardZeroAndSaturate) {
    const struct {
        double knots, altitude;
        const char *speed, *height;
    } cases[] = {
        {10.0, 12.9, "18 km/hr", "12 m"},
        {0.5, -3.7, "0 km/hr", "-3 m"},
        {53.76, 0.99, "99 km/hr", "0 m"},  // 99.99 km/h
        {1e30, -1e30, "2147483647 km/hr", "-2147483648 m"},
        {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
         "0 km/hr", "2147483647 m"},
    };
    for (const auto& c : cases) {
        GpsFix fix = fixWithFields();
        fix.speedKnots = c.knots;
        fix.altitude = c.altitude;
        StatusLayout layout = layOut(fix);
        EXPECT_EQ(fieldText(layout, kSpeedField), c.speed) << c.knots;
        EXPECT_EQ(fieldText(layout, kAltitudeField), c.height) << c.altitude;
    }
}

TEST(StatusLayout, PocketPcFormatsSecondsAndDopsFromSinglePrecision) {
    GpsFix fix = fixWithFields();
    // 0.45 and 1.45 lie on different sides of the halfway point in float and in double.
    fix.latSec = 0.45;
    fix.hdop = 1.45;
    fix.pdop = 1.45;
    StatusLayout layout = layOut(fix);
    // As a float 0.45 is about 0.44999999 and prints as 0.4; as a double it is just above 0.45 and
    // prints as 0.5. With 1.45 it is the other way round: the float lies above, the double below.
    EXPECT_EQ(fieldText(layout, kLatitudeField), kPocketPc ? "N  25' 2'0.4\" " : "N  25' 2'0.5\" ");
    EXPECT_EQ(fieldText(layout, kDopField), kPocketPc ? "1.5 " : "1.4 ");
    EXPECT_EQ(fieldText(layout, kPdopField), kPocketPc ? "1.5 " : "1.4 ");
}

TEST(StatusLayout, OverlongNumbersStayInsideTheBuffer) {
    GpsFix fix = fixWithFields();
    fix.hdop = 1e300;
    fix.latSec = 1e300;
    StatusLayout layout = layOut(fix);
    if constexpr (kPocketPc) {
        // Beyond single precision: the figures read as infinite.
        EXPECT_EQ(fieldText(layout, kDopField), "inf ");
        EXPECT_EQ(fieldText(layout, kLatitudeField), "N  25' 2'inf\" ");
    } else {
        // A figure of 301 digits is cut to fill the buffer, less one place for the terminator.
        EXPECT_EQ(layout.fields[kDopField].length, kViewTextCapacity - 1);
        EXPECT_EQ(layout.fields[kLatitudeField].length, kViewTextCapacity - 1);
        // Ten characters reach just to the first digit of the seconds, so the part before the long
        // number must be intact.
        EXPECT_EQ(std::string(layout.fields[kLatitudeField].text, 10), "N  25' 2'1");
    }
}

// The zenith is at (78, 73) and the horizon 63 pixels out, with the distance linear in elevation
// and the result truncated. Elevation 30 at azimuth 45 gives 63 * 60 / 90 = 42 pixels, 29.7 along
// each axis, so 107.7 and 43.3 become (107, 43). Due east gives 140, not 141, because the sine
// falls just short of 1.
TEST(StatusLayout, SkyPlotPositions) {
    const struct {
        int elevation, azimuth, x, y;
    } cases[] = {
        {90, 0, 78, 73},   {90, 123, 78, 73}, {0, 0, 78, 10},   {0, 90, 140, 73},
        {0, 180, 77, 135}, {0, 270, 15, 72},  {45, 90, 109, 73}, {30, 45, 107, 43},
    };
    for (const auto& c : cases) {
        ViewPoint p = skyPlotPosition(c.elevation, c.azimuth);
        EXPECT_EQ(p.x, c.x) << c.elevation << "/" << c.azimuth;
        EXPECT_EQ(p.y, c.y) << c.elevation << "/" << c.azimuth;
    }
    // The west case tells 3.1416 from exact pi, which would put the dot on row 73.
    const int rowWithExactPi = static_cast<int>(73 - 63 * std::cos(270 * std::acos(-1.0) / 180));
    EXPECT_NE(skyPlotPosition(0, 270).y, rowWithExactPi);
}

// Up to 43 the heights fit snr * 30 / 43 on the desktop and snr * 33 / 43 on Pocket PC, truncated:
// 20 gives 13.95 and 15.3, so 13 and 15. From 44 on the bar is full, which on the desktop is a
// jump from 30 to 34.
TEST(StatusLayout, SignalBarHeights) {
    const struct {
        int snr, desktop, pocket;
    } cases[] = {{1, 0, 0},   {2, 1, 1},   {20, 13, 15}, {43, 30, 33},
                 {44, 34, 33}, {50, 34, 33}, {99, 34, 33}, {-5, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(signalBarHeight(c.snr), kPocketPc ? c.pocket : c.desktop) << c.snr;
}

TEST(StatusLayout, AnyFigureAReceiverSendsGivesABarInsideTheBand) {
    // A negative figure is no signal; a huge one a full bar. None may overflow on the way
    // (the sanitizer build reports it) or reach above the band into the sky plot.
    const struct {
        // 71582789 is the first figure whose product with 30 passes the 32-bit limit: 2147483670
        // against 2147483647.
        std::int32_t snr;
        int desktop, pocket;
    } cases[] = {
        {std::numeric_limits<std::int32_t>::min(), 0, 0},
        {-100000000, 0, 0},
        {-71582789, 0, 0},
        {-1, 0, 0},
        {100000000, 34, 33},
        {71582789, 34, 33},
        {std::numeric_limits<std::int32_t>::max(), 34, 33},
    };
    for (const auto& c : cases) {
        const int height = kPocketPc ? c.pocket : c.desktop;
        EXPECT_EQ(signalBarHeight(c.snr), height) << c.snr;
        GpsFix fix = fixWithFields();
        fix.satellitesInView = 1;
        fix.satellites[0] = {9, 40, 200, c.snr};
        StatusLayout layout = layOut(fix);
        ASSERT_EQ(layout.markCount, 1);
        // A negative figure still has a bar, of height 0; a figure of exactly 0 has none.
        ASSERT_TRUE(layout.marks[0].hasBar);
        EXPECT_EQ(layout.marks[0].bar.top, 185 - height) << c.snr;
        EXPECT_EQ(layout.marks[0].bar.bottom, 185) << c.snr;
        // The figure itself is shown as sent.
        EXPECT_EQ(std::string(layout.marks[0].snr.text), std::to_string(c.snr));
    }
}

// Fills the slots from 0 in list order and sets the count to match. An entry with PRN 0 counts as
// well. Pass at most kSatelliteSlots entries.
GpsFix fixWithSatellites(std::initializer_list<SatelliteInView> satellites) {
    GpsFix fix = fixWithFields();
    int i = 0;
    for (const SatelliteInView& s : satellites) fix.satellites[i++] = s;
    fix.satellitesInView = static_cast<std::uint8_t>(i);
    return fix;
}

TEST(StatusLayout, SatelliteMarkGeometry) {
    GpsFix fix = fixWithSatellites({{5, 90, 0, 43}, {17, 0, 90, 1}});
    // Any place in usedPrn will do; the index is unrelated to the satellite's slot.
    fix.usedPrn[3] = 5;
    StatusLayout layout = layOut(fix);
    ASSERT_EQ(layout.markCount, 2);

    const SatelliteMark& used = layout.marks[0];
    EXPECT_EQ(used.slot, 0);
    EXPECT_TRUE(used.used);
    EXPECT_EQ(std::string(used.label.text), " 5");
    EXPECT_EQ(used.centre.x, 78);
    EXPECT_EQ(used.centre.y, 73);
    // Label " 5" measures 14 x 13.
    if constexpr (kPocketPc) {
        // Pocket PC takes half the text height for both directions, giving a 14 by 14 dot. The
        // desktop uses half the width across, giving 16 by 14. Half of 13 is truncated to 6, and 1
        // is the margin.
        EXPECT_EQ(used.dot.left, 78 - 6 - 1);
        EXPECT_EQ(used.dot.right, 78 + 6 + 1);
    } else {
        EXPECT_EQ(used.dot.left, 78 - 7 - 1);
        EXPECT_EQ(used.dot.right, 78 + 7 + 1);
    }
    EXPECT_EQ(used.dot.top, 73 - 6 - 1);
    EXPECT_EQ(used.dot.bottom, 73 + 6 + 1);
    EXPECT_EQ(used.numberOrigin.x, 78 - 7);
    EXPECT_EQ(used.numberOrigin.y, 73 - 6);
    EXPECT_EQ(used.numberLength, 2);
    EXPECT_EQ(used.label.rect.left, 0);
    EXPECT_EQ(used.label.rect.top, 186);
    EXPECT_EQ(used.label.rect.right, 14);
    EXPECT_EQ(used.label.rect.bottom, 199);
    ASSERT_TRUE(used.hasBar);
    int height = kPocketPc ? 33 : 30;
    // Slots are 20 pixels apart: a label starts at 20 * slot, its bar 2 pixels further and 14
    // wide. Slot 1 therefore has its bar from 22 to 36.
    EXPECT_EQ(used.bar.left, 2);
    EXPECT_EQ(used.bar.top, 185 - height);
    EXPECT_EQ(used.bar.right, 16);
    EXPECT_EQ(used.bar.bottom, 185);
    EXPECT_EQ(std::string(used.snr.text), "43");
    EXPECT_EQ(used.snr.rect.left, 2);
    // The figure shares the bar's bottom edge, so it lies over the foot of the bar.
    EXPECT_EQ(used.snr.rect.top, 170);
    EXPECT_EQ(used.snr.rect.right, 16);
    EXPECT_EQ(used.snr.rect.bottom, 185);

    const SatelliteMark& unused = layout.marks[1];
    EXPECT_EQ(unused.slot, 1);
    EXPECT_FALSE(unused.used);
    EXPECT_EQ(unused.centre.x, 140);
    EXPECT_EQ(unused.centre.y, 73);
    ASSERT_TRUE(unused.hasBar);
    EXPECT_EQ(unused.bar.left, 22);
    EXPECT_EQ(unused.bar.top, 185);  // snr 1: a bar of height 0
    EXPECT_EQ(unused.bar.right, 36);
    EXPECT_EQ(std::string(unused.snr.text), " 1");
}

TEST(StatusLayout, SatelliteWithoutSignalHasNoBar) {
    StatusLayout layout = layOut(fixWithSatellites({{9, 40, 200, 0}}));
    ASSERT_EQ(layout.markCount, 1);
    EXPECT_FALSE(layout.marks[0].hasBar);
    EXPECT_EQ(layout.marks[0].snr.length, 0);
    EXPECT_EQ(std::string(layout.marks[0].label.text), " 9");
}

// The label below the bars keeps all three digits and grows to 21 pixels, one past the start of
// the next slot.
TEST(StatusLayout, ThreeDigitPrnShowsTwoDigitsInTheDot) {
    StatusLayout layout = layOut(fixWithSatellites({{120, 40, 200, 30}}));
    ASSERT_EQ(layout.markCount, 1);
    EXPECT_EQ(std::string(layout.marks[0].label.text), "120");
    EXPECT_EQ(layout.marks[0].numberLength, 2);
    EXPECT_EQ(layout.marks[0].label.rect.right, 21);
}

// PRN 0 marks an empty entry. It yields no mark, so marks are packed and their index can differ
// from slot; positions follow slot, here 2 * 20 + 2 = 42 for the bar.
TEST(StatusLayout, EmptyEntryKeepsItsSlot) {
    StatusLayout layout = layOut(fixWithSatellites({{3, 10, 10, 20}, {0, 50, 50, 50}, {7, 20, 20, 30}}));
    ASSERT_EQ(layout.markCount, 2);
    EXPECT_EQ(layout.marks[0].slot, 0);
    EXPECT_EQ(layout.marks[1].slot, 2);
    EXPECT_EQ(layout.marks[1].bar.left, 42);
    EXPECT_EQ(layout.marks[1].label.rect.left, 40);
}

TEST(StatusLayout, UsedMeansAmongTheUsedPrns) {
    GpsFix fix = fixWithSatellites({{3, 10, 10, 20}, {4, 10, 10, 20}, {200, 10, 10, 20}});
    fix.usedPrn[0] = 4;
    // Tests the last place of the list, with a PRN that would turn negative in a signed byte.
    fix.usedPrn[11] = 200;
    StatusLayout layout = layOut(fix);
    ASSERT_EQ(layout.markCount, 3);
    EXPECT_FALSE(layout.marks[0].used);
    EXPECT_TRUE(layout.marks[1].used);
    EXPECT_TRUE(layout.marks[2].used);
}

TEST(StatusLayout, NoMoreThanTwelveSlotsWhateverTheCount) {
    GpsFix fix = fixWithFields();
    for (int i = 0; i < kSatelliteSlots; ++i) fix.satellites[i] = {i + 1, 10 + i, 30 * i, 20 + i};
    fix.satellitesInView = 14;
    FixedMeasure measure;
    StatusLayout layout{};
    // Called directly, not through layOut, because the test needs the measure's call count.
    layoutStatusView(fix, kLocal, measure, &layout);
    EXPECT_EQ(layout.markCount, 12);
    // One measurement for each mark; the field texts are laid out without measuring.
    EXPECT_EQ(measure.calls, 12);
    EXPECT_EQ(layout.marks[11].slot, 11);
    EXPECT_EQ(layout.marks[11].bar.right, 236);
    fix.satellitesInView = 255;
    EXPECT_EQ(layOut(fix).markCount, 12);
    // Slots past the count are ignored even though they still hold satellites.
    fix.satellitesInView = 4;
    EXPECT_EQ(layOut(fix).markCount, 4);
}

TEST(StatusLayout, TruncateToInt) {
    EXPECT_EQ(truncateToInt(2.9), 2);
    EXPECT_EQ(truncateToInt(-2.9), -2);
    EXPECT_EQ(truncateToInt(3e9), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int literal.
    EXPECT_EQ(truncateToInt(-3e9), -2147483647 - 1);
    EXPECT_EQ(truncateToInt(std::nan("")), 0);
}

}  // namespace
