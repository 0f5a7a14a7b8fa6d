// The renderer under Wine: real windows, real bitmaps, pixels read back from the back buffer
// through present().
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>

#include "base/variant.h"
#include "display/status_geometry.h"
#include "display/status_layout.h"
#include "display/win/status_renderer.h"
#include "nmea/nmea_checksum.h"
#include "nmea/nmea_decoder.h"
#include "serial/nmea_port.h"
#include "shell/resource_ids.h"
#include "shell/win/gdi_text.h"
#include "tests/display/fix_fixture.h"
#include "tests/display/png_file.h"
#include "tests/display/win/gdi_pixels.h"
#include "tests/support/captures.h"

namespace {

using namespace statusview;

constexpr int kWindowWidth = 240;
constexpr int kWindowHeight = 260;

std::uint32_t value(const Rgb& c) { return rgbValue(c.r, c.g, c.b); }

HWND createTestWindow() {
    static ATOM registered = [] {
        WNDCLASS wc = {};
        wc.lpfnWndProc = DefWindowProc;
        wc.hInstance = GetModuleHandle(nullptr);
        wc.lpszClassName = TEXT("RendererTestWndClass");
        return RegisterClass(&wc);
    }();
    (void)registered;
    return CreateWindowEx(0, TEXT("RendererTestWndClass"), TEXT("RendererTestWnd"), WS_POPUP, 0, 0,
                          kWindowWidth, kWindowHeight, nullptr, nullptr, GetModuleHandle(nullptr),
                          nullptr);
}

// The shared fix, with a time of day for the date and time fields.
GpsFix fixWithTime() {
    GpsFix fix = fixWithFields();
    fix.utc = {2004, 11, 0, 19, 12, 34, 56, 0};
    return fix;
}

std::string format(const char* pattern, int a, int b, int c) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

// The local date and time text the view must show for `utc`, worked out here with the
// system's own conversions.
void expectedLocalTexts(const SYSTEMTIME& utc, std::string& date, std::string& time) {
    FILETIME file, local;
    SYSTEMTIME shown;
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &file));
    ASSERT_TRUE(FileTimeToLocalFileTime(&file, &local));
    ASSERT_TRUE(FileTimeToSystemTime(&local, &shown));
    date = format("%02d/%02d/%02d", shown.wYear, shown.wMonth, shown.wDay);
    time = format("%02d:%02d:%02d", shown.wHour, shown.wMinute, shown.wSecond);
}

bool sameIn(const Pixels& a, const Pixels& b, const ViewRect& r) {
    return differences(a, b, r.left, r.top, r.right, r.bottom).empty();
}

class Renderer : public ::testing::Test {
protected:
    void SetUp() override {
        instance = GetModuleHandle(nullptr);
        window = createTestWindow();
        ASSERT_NE(window, nullptr);
        windowDc = GetDC(window);
        ASSERT_TRUE(renderer.attach(instance, window));
    }
    void TearDown() override {
        renderer.detach();
        ReleaseDC(window, windowDc);
        DestroyWindow(window);
    }

    Pixels compose() {
        renderer.render();
        Surface target(windowDc, kWindowWidth, kWindowHeight);
        target.fill(0xFF00FF);
        renderer.present(target.dc());
        return target.read();
    }

    Pixels compose(const GpsFix& fix) {
        renderer.setPortOpen(1);
        renderer.setFix(&fix);
        return compose();
    }

    Pixels bare() {
        renderer.setPortOpen(0);
        renderer.setFix(nullptr);
        return compose();
    }

    // Selects the font the view's texts are drawn in; returns it for deleting (desktop).
    HFONT selectViewFont(HDC dc) {
        if constexpr (kPocketPc) return nullptr;
        HFONT font = createFont(dc, 10, false);
        SelectObject(dc, font);
        return font;
    }

    // The bare background with `texts` drawn in the view's font, as the renderer should.
    Pixels backgroundWithTexts(const std::vector<std::pair<std::string, ViewRect>>& texts) {
        Pixels background = bare();
        Surface s(windowDc, kWindowWidth, kWindowHeight);
        s.put(background);
        HGDIOBJ original = GetCurrentObject(s.dc(), OBJ_FONT);
        HFONT font = selectViewFont(s.dc());
        SetBkMode(s.dc(), TRANSPARENT);
        for (const auto& [text, r] : texts) {
            std::basic_string<TCHAR> t = windowString(text.c_str());
            RECT rect = {r.left, r.top, r.right, r.bottom};
            DrawText(s.dc(), t.c_str(), static_cast<int>(t.size()), &rect, DT_SINGLELINE | DT_LEFT | DT_TOP);
        }
        SelectObject(s.dc(), original);
        if (font) DeleteObject(font);
        return s.read();
    }

    SIZE labelExtent(const char* label) {
        Surface s(windowDc, 8, 8);
        HFONT font = selectViewFont(s.dc());
        std::basic_string<TCHAR> t = windowString(label);
        SIZE size = {};
        GetTextExtentPoint32(s.dc(), t.c_str(), static_cast<int>(t.size()), &size);
        SelectObject(s.dc(), GetStockObject(SYSTEM_FONT));
        if (font) DeleteObject(font);
        return size;
    }

    HINSTANCE instance = nullptr;
    HWND window = nullptr;
    HDC windowDc = nullptr;
    StatusRenderer renderer;
};

TEST_F(Renderer, BareBackgroundWhenThePortIsClosedOrNoFixIsBound) {
    // What the view must show: the window's white, then the program's picture at (0, 0).
    Surface expected(windowDc, kWindowWidth, kWindowHeight);
    expected.fill(0xFFFFFF);
    HBITMAP picture = LoadBitmap(instance, MAKEINTRESOURCE(kStatusBackgroundBitmap));
    ASSERT_NE(picture, nullptr);
    BITMAP size = {};
    GetObject(picture, sizeof size, &size);
    EXPECT_EQ(size.bmWidth, 242);
    EXPECT_EQ(size.bmHeight, 244);
    HDC source = CreateCompatibleDC(windowDc);
    HGDIOBJ previous = SelectObject(source, picture);
    BitBlt(expected.dc(), 0, 0, size.bmWidth, size.bmHeight, source, 0, 0, SRCCOPY);
    SelectObject(source, previous);
    DeleteDC(source);
    DeleteObject(picture);
    Pixels want = expected.read();

    GpsFix fix = fixWithTime();
    fix.satellitesInView = 1;
    fix.satellites[0] = {5, 40, 100, 30};

    renderer.setPortOpen(0);
    renderer.setFix(&fix);
    EXPECT_TRUE(compose() == want) << "port closed";
    renderer.setPortOpen(1);
    renderer.setFix(nullptr);
    EXPECT_TRUE(compose() == want) << "no fix";
    renderer.setFix(&fix);
    EXPECT_FALSE(compose() == want) << "open and bound draws the fix";

    // The picture keeps the layout the values are placed against.
    for (int y = 0; y <= 148; ++y) ASSERT_EQ(want.at(149, y), value(kRuleGrey)) << y;
    for (int x = 0; x < 240; ++x) {
        ASSERT_EQ(want.at(x, 149), value(kBlack)) << x;
        ASSERT_EQ(want.at(x, 203), value(kBlack)) << x;
        for (int y : {155, 165, 175, 185}) ASSERT_EQ(want.at(x, y), value(kGuideGreen)) << x;
    }
    for (int y = 244; y < kWindowHeight; ++y) ASSERT_EQ(want.at(10, y), 0xFFFFFFu) << y;
}

TEST_F(Renderer, ThePictureIsThePaintersBitmap) {
    // The resource is the file painted at build time, pixel for pixel.
    std::FILE* f = std::fopen(ORBISK_PICTURES_DIR "/status_background.bmp", "rb");
    ASSERT_NE(f, nullptr);
    std::vector<unsigned char> file;
    for (int c; (c = std::fgetc(f)) != EOF;) file.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
    ASSERT_EQ(file.size(), 1078u + 244 * 244);
    Pixels background = bare();
    for (int y = 0; y < 244; ++y)
        for (int x = 0; x < 240; ++x) {
            unsigned index = file[1078 + static_cast<std::size_t>(243 - y) * 244 + x];
            const unsigned char* entry = &file[54 + 4 * index];
            ASSERT_EQ(background.at(x, y), rgbValue(entry[2], entry[1], entry[0])) << x << "," << y;
        }
}

TEST_F(Renderer, DetachedItDrawsNothingAndHoldsNoBitmaps) {
    HBITMAP buffer = renderer.backBuffer();
    HBITMAP picture = renderer.background();
    ASSERT_NE(buffer, nullptr);
    ASSERT_NE(picture, nullptr);  // loaded once while attached, not per composition

    // Attaching again replaces the bitmaps and frees the old ones.
    ASSERT_TRUE(renderer.attach(instance, window));
    EXPECT_EQ(GetObjectType(buffer), 0u);
    EXPECT_EQ(GetObjectType(picture), 0u);

    renderer.detach();
    EXPECT_EQ(renderer.backBuffer(), nullptr);
    EXPECT_EQ(renderer.background(), nullptr);
    renderer.detach();  // nothing held: harmless

    GpsFix fix = fixWithTime();
    renderer.setPortOpen(1);
    renderer.setFix(&fix);
    Pixels untouched = compose();
    for (std::uint32_t v : untouched.values) ASSERT_EQ(v, 0xFF00FFu);
}

TEST_F(Renderer, PresentCopiesTheWindowSizeOnly) {
    renderer.render();
    Surface target(windowDc, 300, 300);
    target.fill(0xFF00FF);
    renderer.present(target.dc());
    Pixels p = target.read();
    EXPECT_NE(p.at(239, 259), 0xFF00FFu);
    EXPECT_EQ(p.at(240, 100), 0xFF00FFu);
    EXPECT_EQ(p.at(100, 260), 0xFF00FFu);
}

TEST_F(Renderer, SetPortOpenTellsWhetherItChanged) {
    EXPECT_FALSE(renderer.setPortOpen(0));
    EXPECT_TRUE(renderer.setPortOpen(1));
    EXPECT_FALSE(renderer.setPortOpen(1));
    EXPECT_TRUE(renderer.setPortOpen(0));
    EXPECT_EQ(renderer.portOpen(), 0);
}

struct FieldCase {
    const char* name;
    std::function<void(GpsFix&)> change;
    StatusField field;
    std::string text;
};

TEST_F(Renderer, EachTextFieldIsDrawnInItsRectangle) {
    const std::vector<FieldCase> cases = {
        {"speed", [](GpsFix& f) { f.speedKnots = 10.0; }, kSpeedField, "18 km/hr"},
        {"fast", [](GpsFix& f) { f.speedKnots = 61.3; }, kSpeedField, "114 km/hr"},
        {"altitude", [](GpsFix& f) { f.altitude = 12.9; }, kAltitudeField, "12 m"},
        {"mode 3", [](GpsFix& f) { f.fixMode = '3'; }, kFixModeField, "Acquiring: 3D"},
        {"mode 1", [](GpsFix& f) { f.fixMode = '1'; }, kFixModeField, "Acquiring: No Fix"},
        {"mode 4", [](GpsFix& f) { f.fixMode = '4'; }, kFixModeField, ""},
        {"latitude", [](GpsFix&) {}, kLatitudeField, "N  25' 2'12.3\" "},
        {"longitude", [](GpsFix&) {}, kLongitudeField, "E 121'33'7.1\" "},
        {"dop", [](GpsFix& f) { f.hdop = 0.9; }, kDopField, "0.9 "},
        {"pdop", [](GpsFix& f) { f.pdop = 12.25; }, kPdopField, "12.2 "},
        {"direction", [](GpsFix& f) { f.course = 217; }, kDirectionField, "NE217"},
        {"no hemisphere latitude", [](GpsFix& f) { f.latHemisphere = 0; f.latSec = 0; },
         kLatitudeField, "0.0\" "},
        {"no hemisphere direction", [](GpsFix& f) { f.latHemisphere = 0; }, kDirectionField, ""},
    };
    Pixels background = bare();
    for (const FieldCase& c : cases) {
        GpsFix fix = fixWithTime();
        c.change(fix);
        Pixels drawn = compose(fix);
        ViewRect r = statusFieldRect(c.field);
        Pixels want = backgroundWithTexts({{c.text, r}});
        int right = r.right < kWindowWidth ? r.right : kWindowWidth;
        int bottom = r.bottom < kWindowHeight ? r.bottom : kWindowHeight;
        Box wrong = differences(drawn, want, r.left, r.top, right, bottom);
        EXPECT_TRUE(wrong.empty()) << c.name << ": " << wrong.count << " pixels differ";
        // A real text leaves ink; the empty ones leave the picture as it is.
        Box ink = differences(drawn, background, r.left, r.top, right, bottom);
        EXPECT_EQ(ink.empty(), c.text.empty()) << c.name;
    }
}

TEST_F(Renderer, TheWholeViewOfAFixWithoutSatellites) {
    GpsFix fix = fixWithTime();
    std::string date, time;
    expectedLocalTexts(fix.utc, date, time);
    std::vector<std::pair<std::string, ViewRect>> texts = {
        {date, statusFieldRect(kDateField)},
        {time, statusFieldRect(kTimeField)},
        {"N  25' 2'12.3\" ", statusFieldRect(kLatitudeField)},
        {"E 121'33'7.1\" ", statusFieldRect(kLongitudeField)},
        {"1.2 ", statusFieldRect(kDopField)},
        {"Acquiring: 3D", statusFieldRect(kFixModeField)},
        {"NE 5", statusFieldRect(kDirectionField)},
        {"18 km/hr", statusFieldRect(kSpeedField)},
        {"12 m", statusFieldRect(kAltitudeField)},
        {"2.0 ", statusFieldRect(kPdopField)},
    };
    Pixels want = backgroundWithTexts(texts);
    Pixels drawn = compose(fix);
    Box wrong = differences(drawn, want, 0, 0, kWindowWidth, kWindowHeight);
    EXPECT_TRUE(wrong.empty()) << wrong.count << " pixels differ, first row " << wrong.top;
}

// Run by the zone tests (tests/display/CMakeLists.txt), which set TZ for Wine and name the
// zone in ORBISK_TEST_ZONE; skipped in the plain run. The zones keep no summer time, so the
// offsets hold all year.
class TimeZone : public Renderer {};

TEST_F(TimeZone, TheViewShowsTheFixTimeInTheComputersZone) {
    const char* zone = std::getenv("ORBISK_TEST_ZONE");
    if (!zone) GTEST_SKIP() << "run by the zone tests with TZ set";
    struct Shown {
        SYSTEMTIME utc;
        const char *date, *time;
    };
    const struct {
        const char* zone;
        long bias;  // minutes, UTC = local + bias
        Shown shown[2];
    } zones[] = {
        {"CST-8", -480,  // Taipei, east
         {{{2004, 11, 0, 19, 12, 34, 56, 0}, "2004/11/19", "20:34:56"},
          {{2004, 11, 0, 19, 23, 59, 30, 0}, "2004/11/20", "07:59:30"}}},
        {"COT5", 300,  // Bogota, west
         {{{2004, 11, 0, 19, 12, 34, 56, 0}, "2004/11/19", "07:34:56"},
          {{2005, 1, 0, 1, 3, 0, 0, 0}, "2004/12/31", "22:00:00"}}},
        {"IST-5:30", -330,  // India, a half-hour offset
         {{{2004, 11, 0, 19, 12, 34, 56, 0}, "2004/11/19", "18:04:56"},
          {{2004, 11, 0, 19, 23, 59, 30, 0}, "2004/11/20", "05:29:30"}}},
    };
    for (const auto& z : zones) {
        if (std::strcmp(z.zone, zone) != 0) continue;
        // Wine takes the zone from TZ: the system reports its offset.
        TIME_ZONE_INFORMATION info = {};
        ASSERT_NE(GetTimeZoneInformation(&info), TIME_ZONE_ID_INVALID);
        ASSERT_EQ(info.Bias, z.bias) << zone;
        for (const Shown& shown : z.shown) {
            GpsFix fix = fixWithTime();
            fix.utc = shown.utc;
            Pixels drawn = compose(fix);
            Pixels want = backgroundWithTexts({{shown.date, statusFieldRect(kDateField)},
                                               {shown.time, statusFieldRect(kTimeField)}});
            EXPECT_TRUE(sameIn(drawn, want, statusFieldRect(kDateField))) << zone << " " << shown.date;
            EXPECT_TRUE(sameIn(drawn, want, statusFieldRect(kTimeField))) << zone << " " << shown.time;
        }
        return;
    }
    FAIL() << "no table for " << zone;
}

TEST_F(Renderer, AnInvalidFixTimeShowsTheComputersClock) {
    GpsFix fix = fixWithTime();
    fix.utc = {};  // before the first RMC
    for (int attempt = 0; attempt < 3; ++attempt) {
        SYSTEMTIME before, after;
        GetLocalTime(&before);
        Pixels drawn = compose(fix);
        GetLocalTime(&after);
        if (before.wDay != after.wDay) continue;  // midnight passed; look again
        std::string date = format("%02d/%02d/%02d", before.wYear, before.wMonth, before.wDay);
        ViewRect r = statusFieldRect(kDateField);
        Pixels want = backgroundWithTexts({{date, r}});
        EXPECT_TRUE(differences(drawn, want, r.left, r.top, r.right, r.bottom).empty()) << date;
        return;
    }
    FAIL() << "the date kept changing";
}

TEST(LocalTime, ValidUtcIsConvertedInvalidShowsTheClock) {
    SYSTEMTIME utc = {2004, 11, 0, 19, 23, 59, 30, 0};
    FILETIME file, local;
    SYSTEMTIME want;
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &file));
    ASSERT_TRUE(FileTimeToLocalFileTime(&file, &local));
    ASSERT_TRUE(FileTimeToSystemTime(&local, &want));
    SYSTEMTIME got = localTimeOf(utc);
    EXPECT_EQ(got.wYear, want.wYear);
    EXPECT_EQ(got.wMonth, want.wMonth);
    EXPECT_EQ(got.wDay, want.wDay);
    EXPECT_EQ(got.wHour, want.wHour);
    EXPECT_EQ(got.wMinute, want.wMinute);
    EXPECT_EQ(got.wSecond, want.wSecond);

    SYSTEMTIME invalid = {2004, 13, 0, 40, 0, 0, 0, 0};
    SYSTEMTIME now;
    GetLocalTime(&now);
    SYSTEMTIME shown = localTimeOf(invalid);
    EXPECT_EQ(shown.wYear, now.wYear);
    EXPECT_NE(shown.wMonth, 13);
}

// One satellite drawn against the same fix without it: where its dot landed.
struct DotCase {
    int elevation, azimuth, x, y;
};

TEST_F(Renderer, DotsSitWhereTheSkyPlotPutsThemInTheirColour) {
    const DotCase cases[] = {
        {90, 0, 78, 73}, {0, 0, 78, 10}, {0, 90, 140, 73}, {0, 180, 77, 135}, {0, 270, 15, 72},
    };
    SIZE extent = labelExtent(" 5");
    int halfWidth = (kPocketPc ? extent.cy : extent.cx) / 2, halfHeight = extent.cy / 2;
    for (bool used : {true, false}) {
        for (const DotCase& c : cases) {
            GpsFix fix = fixWithTime();
            fix.satellitesInView = 1;
            fix.satellites[0] = {5, c.elevation, c.azimuth, 0};
            if (used) fix.usedPrn[6] = 5;
            Pixels with = compose(fix);
            fix.satellitesInView = 0;
            Pixels without = compose(fix);

            // The sky plot ends at row 148; the dot is the only thing that changed there.
            Box dot = differences(with, without, 0, 0, kWindowWidth, 149);
            SCOPED_TRACE(std::to_string(c.elevation) + "/" + std::to_string(c.azimuth) +
                         (used ? " used" : " unused"));
            EXPECT_EQ(dot.left, c.x - halfWidth - 1);
            EXPECT_EQ(dot.right, c.x + halfWidth);  // the ellipse's right and bottom are exclusive
            EXPECT_EQ(dot.top, c.y - halfHeight - 1);
            EXPECT_EQ(dot.bottom, c.y + halfHeight);

            std::uint32_t fill = value(used ? kUsedDot : kUnusedDot);
            std::uint32_t other = value(used ? kUnusedDot : kUsedDot);
            Box filled = boxOf(with, dot.left, dot.top, dot.right + 1, dot.bottom + 1,
                               [&](int x, int y) { return with.at(x, y) == fill; });
            Box wrong = boxOf(with, 0, 0, kWindowWidth, 149,
                              [&](int x, int y) { return with.at(x, y) == other; });
            EXPECT_GT(filled.count, (dot.right - dot.left) * (dot.bottom - dot.top) / 3);
            EXPECT_TRUE(wrong.empty());
        }
    }
}

TEST_F(Renderer, SignalBarsOfEachStrength) {
    struct BarCase {
        int snr, desktop, pocket;
    };
    const BarCase cases[] = {{1, 0, 0}, {43, 30, 33}, {44, 34, 33}, {50, 34, 33}};
    const int slot = 3, left = slot * kSlotWidth + kBarInsetLeft, right = slot * kSlotWidth + kBarInsetRight;
    for (bool used : {true, false}) {
        for (const BarCase& c : cases) {
            GpsFix fix = fixWithTime();
            fix.satellitesInView = slot + 1;  // three empty entries before it
            fix.satellites[slot] = {17, 45, 45, c.snr};
            if (used) fix.usedPrn[0] = 17;
            Pixels p = compose(fix);
            int height = kPocketPc ? c.pocket : c.desktop;
            SCOPED_TRACE("snr " + std::to_string(c.snr) + (used ? " used" : " unused"));

            std::uint32_t ink = value(used ? kUsedBar : kUnusedBarOutline);
            Box bar = boxOf(p, 0, 150, kWindowWidth, 203, [&](int x, int y) { return p.at(x, y) == ink; });
            if (used) {
                // Filled over [left, right) x [185 - h, 185); a bar of height 0 fills nothing.
                if (height == 0) {
                    EXPECT_TRUE(bar.empty());
                    continue;
                }
                EXPECT_EQ(bar.left, left);
                EXPECT_EQ(bar.right, right - 1);
                EXPECT_EQ(bar.top, kBarBaseline - height);
                EXPECT_EQ(bar.bottom, kBarBaseline - 1);
            } else {
                // Outlined through both corners: a line on row 185 when the height is 0.
                EXPECT_EQ(bar.left, left);
                EXPECT_EQ(bar.right, right);
                EXPECT_EQ(bar.top, kBarBaseline - height);
                EXPECT_EQ(bar.bottom, kBarBaseline);
                // Filled white above the number, over the green rules.
                for (int y = kBarBaseline - height + 1; y < kSnrTextTop; ++y)
                    for (int x = left + 1; x < right; ++x) ASSERT_EQ(p.at(x, y), 0xFFFFFFu) << x << "," << y;
            }
        }
    }
}

TEST_F(Renderer, ACorruptSignalFigureDrawsNoBarThroughTheSky) {
    // -100000000 and -1 both mean no signal: the same zero-height outline on row 185; only
    // the figure printed over the bar's foot (rows 170 to 184) differs.
    for (int snr : {-100000000, std::numeric_limits<int>::min()}) {
        GpsFix fix = fixWithTime();
        fix.satellitesInView = 1;
        fix.satellites[0] = {9, 40, 200, snr};
        Pixels corrupt = compose(fix);
        fix.satellites[0].snr = -1;
        Pixels weak = compose(fix);
        Box wrong = differences(corrupt, weak, 0, 0, kWindowWidth, kWindowHeight);
        EXPECT_GE(wrong.top, 170) << snr;
        EXPECT_LE(wrong.bottom, 184) << snr;
    }
}

TEST_F(Renderer, TextColoursOfDotsAndFigures) {
    // A used and an unused satellite high in the sky, where the globe under the dots has no
    // white, each with a bar that reaches above its figure (snr 40: 27 or 30 pixels).
    GpsFix fix = fixWithTime();
    fix.satellitesInView = 2;
    fix.satellites[0] = {5, 65, 45, 40};
    fix.satellites[1] = {7, 65, 315, 40};
    fix.usedPrn[0] = 5;
    Pixels p = compose(fix);
    auto count = [&](int left, int top, int right, int bottom, std::uint32_t colour) {
        return boxOf(p, left, top, right, bottom, [&](int x, int y) { return p.at(x, y) == colour; }).count;
    };
    const std::uint32_t white = rgbValue(255, 255, 255), black = rgbValue(0, 0, 0);
    // The numbers in both dots are white: the dots sit around x 90 and x 65, rows 52 to 68.
    EXPECT_GT(count(80, 50, 101, 70, white), 0) << "used dot";
    EXPECT_GT(count(55, 50, 76, 70, white), 0) << "unused dot";
    // The figure is white on the used satellite's blue bar, black on the other's white one.
    EXPECT_GT(count(2, 170, 16, 185, white), 0) << "used figure";
    EXPECT_EQ(count(2, 170, 16, 185, black), 0) << "used figure";
    EXPECT_GT(count(22, 170, 36, 185, black), 0) << "unused figure";
    // Labels under the slots are black.
    EXPECT_GT(count(0, 186, 20, 203, black), 0) << "label";
}

TEST_F(Renderer, APrnOfThreeDigitsShowsItsFirstTwoInTheDot) {
    for (int prn : {120, 138}) {
        GpsFix fix = fixWithTime();
        fix.satellitesInView = 1;
        fix.satellites[0] = {prn, 65, 45, 0};
        Pixels drawn = compose(fix);
        fix.satellitesInView = 0;
        Pixels without = compose(fix);

        // The dot as the view places it: centred on the sky position, sized by the whole
        // label, with only the first two digits drawn in it.
        const std::string label = std::to_string(prn), inDot = label.substr(0, 2);
        SIZE extent = labelExtent(label.c_str());
        const double radius = (90 - 65) * 0.7, angle = 45 * 0.017453333333333335;
        const int x = static_cast<int>(78 + radius * std::sin(angle));
        const int y = static_cast<int>(73 - radius * std::cos(angle));
        const int halfWidth = (kPocketPc ? extent.cy : extent.cx) / 2, halfHeight = extent.cy / 2;
        Surface want(windowDc, kWindowWidth, kWindowHeight);
        want.put(without);
        HGDIOBJ original = GetCurrentObject(want.dc(), OBJ_FONT);
        HFONT font = selectViewFont(want.dc());
        SetBkMode(want.dc(), TRANSPARENT);
        SetTextColor(want.dc(), RGB(255, 255, 255));
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        HGDIOBJ oldBrush = SelectObject(want.dc(), red);
        Ellipse(want.dc(), x - halfWidth - 1, y - halfHeight - 1, x + halfWidth + 1, y + halfHeight + 1);
        SelectObject(want.dc(), oldBrush);
        DeleteObject(red);
        std::basic_string<TCHAR> two = windowString(inDot.c_str());
        ExtTextOut(want.dc(), x - extent.cx / 2, y - extent.cy / 2, 0, nullptr, two.c_str(), 2, nullptr);
        SelectObject(want.dc(), original);
        if (font) DeleteObject(font);

        Box wrong = differences(drawn, want.read(), 0, 0, kWindowWidth, 149);
        EXPECT_TRUE(wrong.empty()) << prn << ": " << wrong.count << " pixels differ";
        // The label under the slot has all three digits.
        ViewRect slot = {0, 186, extent.cx, 186 + extent.cy};
        EXPECT_TRUE(sameIn(drawn, backgroundWithTexts({{label, slot}}), slot)) << prn;
    }
}

TEST_F(Renderer, NoSignalMeansNoBarAndNoNumber) {
    GpsFix fix = fixWithTime();
    fix.satellitesInView = 1;
    fix.satellites[0] = {5, 45, 45, 0};
    Pixels with = compose(fix);
    Pixels background = bare();
    // Above the label row the band is untouched.
    EXPECT_TRUE(differences(with, background, 0, 150, kWindowWidth, 186).empty());
    // The label is there.
    EXPECT_FALSE(differences(with, background, 0, 186, 20, 203).empty());
}

TEST_F(Renderer, AnEntryWithoutPrnLeavesItsSlotEmpty) {
    GpsFix fix = fixWithTime();
    fix.satellitesInView = 3;
    fix.satellites[0] = {3, 20, 300, 25};
    fix.satellites[1] = {0, 60, 60, 40};
    fix.satellites[2] = {7, 30, 120, 35};
    Pixels p = compose(fix);
    Pixels background = bare();
    EXPECT_TRUE(differences(p, background, 20, 150, 40, 203).empty());
    EXPECT_FALSE(differences(p, background, 0, 150, 20, 203).empty());
    EXPECT_FALSE(differences(p, background, 40, 150, 60, 203).empty());
    // What the empty entry says is not drawn anywhere.
    fix.satellites[1] = {0, 10, 200, 50};
    EXPECT_TRUE(compose(fix) == p);
}

// The view drawn the plain way, one text at a time in the order of the composition:
// fields, then per satellite its dot, number, label, bar and signal figure.
class OneByOne : public TextMeasure {
public:
    explicit OneByOne(HDC dc) : dc(dc) {}
    TextExtent measure(const char* text, int length) override {
        std::basic_string<TCHAR> t = windowString(std::string(text, length).c_str());
        SIZE size = {};
        GetTextExtentPoint32(dc, t.c_str(), static_cast<int>(t.size()), &size);
        return {size.cx, size.cy};
    }
    void text(const ViewText& t, UINT format) {
        std::basic_string<TCHAR> w = windowString(std::string(t.text, t.length).c_str());
        RECT r = {t.rect.left, t.rect.top, t.rect.right, t.rect.bottom};
        DrawText(dc, w.c_str(), static_cast<int>(w.size()), &r, DT_SINGLELINE | format);
    }
    void draw(const StatusLayout& layout) {
        for (const ViewText& field : layout.fields) text(field, DT_LEFT | DT_TOP);
        for (int i = 0; i < layout.markCount; ++i) {
            const SatelliteMark& m = layout.marks[i];
            SetTextColor(dc, RGB(255, 255, 255));
            HBRUSH dot = CreateSolidBrush(m.used ? RGB(0, 0, 255) : RGB(255, 0, 0));
            HGDIOBJ old = SelectObject(dc, dot);
            Ellipse(dc, m.dot.left, m.dot.top, m.dot.right, m.dot.bottom);
            SelectObject(dc, old);
            DeleteObject(dot);
            std::basic_string<TCHAR> number = windowString(std::string(m.label.text, 2).c_str());
            ExtTextOut(dc, m.numberOrigin.x, m.numberOrigin.y, 0, nullptr, number.c_str(),
                       static_cast<UINT>(m.numberLength), nullptr);
            SetTextColor(dc, RGB(0, 0, 0));
            text(m.label, DT_LEFT | DT_TOP);
            if (!m.hasBar) continue;
            RECT bar = {m.bar.left, m.bar.top, m.bar.right, m.bar.bottom};
            if (m.used) {
                HBRUSH fill = CreateSolidBrush(RGB(0, 0, 200));
                FillRect(dc, &bar, fill);
                DeleteObject(fill);
                SetTextColor(dc, RGB(255, 255, 255));
            } else {
                FillRect(dc, &bar, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
                HPEN pen = CreatePen(PS_SOLID, 1, RGB(200, 0, 0));
                HGDIOBJ oldPen = SelectObject(dc, pen);
                POINT outline[] = {{bar.left, bar.top}, {bar.left, bar.bottom}, {bar.right, bar.bottom},
                                   {bar.right, bar.top}, {bar.left, bar.top}};
                Polyline(dc, outline, 5);
                SelectObject(dc, oldPen);
                DeleteObject(pen);
            }
            text(m.snr, DT_CENTER | DT_TOP);
            SetTextColor(dc, RGB(0, 0, 0));
        }
    }
    HDC dc;
};

TEST_F(Renderer, EveryViewIsTheOneDrawnOneTextAtATime) {
    // A sky as receivers report it, and skies that make the renderer fall back from drawing
    // its texts in runs: each must give the very same pixels.
    auto sky = [](GpsFix& f) {
        f.satellitesInView = kSatelliteSlots;
        for (int i = 0; i < kSatelliteSlots; ++i) {
            f.satellites[i] = {i * 3 + 2, 8 + 7 * i, 31 * i, 18 + 3 * i};
            if (i % 3 != 1) f.usedPrn[i] = static_cast<std::uint8_t>(i * 3 + 2);
        }
    };
    struct Case {
        const char* name;
        std::function<void(GpsFix&)> change;
    };
    const std::vector<Case> cases = {
        {"full sky", sky},
        {"egnos and waas", [&](GpsFix& f) { sky(f); f.satellites[3].prn = 120; f.satellites[4].prn = 138;
                                            f.usedPrn[4] = 138; }},
        {"close together", [&](GpsFix& f) { sky(f); for (int i = 0; i < 6; ++i) f.satellites[i] = {i + 1, 40 + i, 100 + 4 * i, 30}; }},
        {"below the horizon", [&](GpsFix& f) { sky(f); f.satellites[2] = {7, -60, 180, 25}; }},
        {"ampersand", [&](GpsFix& f) { sky(f); f.latHemisphere = '&'; }},
        {"wide figures", [&](GpsFix& f) { sky(f); f.satellites[1].snr = 100; f.satellites[5].snr = 123456; }},
        {"no signals", [&](GpsFix& f) { sky(f); for (auto& s : f.satellites) s.snr = 0; }},
        {"fourteen in view", [&](GpsFix& f) { sky(f); f.satellitesInView = 14; }},
    };
    for (const Case& c : cases) {
        GpsFix fix = fixWithTime();
        c.change(fix);
        Pixels drawn = compose(fix);

        Surface want(windowDc, kWindowWidth, kWindowHeight);
        want.put(bare());
        HFONT font = selectViewFont(want.dc());
        SetBkMode(want.dc(), TRANSPARENT);
        OneByOne plain(want.dc());
        StatusLayout layout{};
        layoutStatusView(fix, localTimeOf(fix.utc), plain, &layout);
        plain.draw(layout);
        SelectObject(want.dc(), GetStockObject(SYSTEM_FONT));
        if (font) DeleteObject(font);

        Box wrong = differences(drawn, want.read(), 0, 0, kWindowWidth, kWindowHeight);
        EXPECT_TRUE(wrong.empty()) << c.name << ": " << wrong.count << " pixels differ in ("
                                   << wrong.left << "," << wrong.top << ")-(" << wrong.right
                                   << "," << wrong.bottom << ")";
    }
}

TEST_F(Renderer, FourteenInViewDrawTwelveSlots) {
    GpsFix fix = fixWithTime();
    for (int i = 0; i < kSatelliteSlots; ++i) {
        fix.satellites[i] = {i + 1, 10 + 6 * i, 30 * i, 25 + i};
        fix.usedPrn[i] = static_cast<std::uint8_t>(i + 1);
    }
    fix.satellitesInView = 12;
    Pixels twelve = compose(fix);
    fix.satellitesInView = 14;
    Pixels fourteen = compose(fix);
    EXPECT_TRUE(fourteen == twelve);
    for (int slot = 0; slot < kSatelliteSlots; ++slot) {
        Box bar = boxOf(fourteen, slot * kSlotWidth, 150, (slot + 1) * kSlotWidth, 186,
                        [&](int x, int y) { return fourteen.at(x, y) == value(kUsedBar); });
        EXPECT_EQ(bar.left, slot * kSlotWidth + kBarInsetLeft) << slot;
    }
}

TEST_F(Renderer, EachRenderShowsTheRecordAsItIsNow) {
    // The record changes in place, as the reader thread writes it, between two paints.
    GpsFix fix = fixWithTime();
    const ViewRect speed = statusFieldRect(kSpeedField), date = statusFieldRect(kDateField);
    const Pixels background = bare();
    Pixels first = compose(fix);
    EXPECT_TRUE(compose(fix) == first);
    fix.speedKnots = 20;  // 37 km/hr
    Pixels faster = compose(fix);
    EXPECT_TRUE(sameIn(faster, backgroundWithTexts({{"37 km/hr", speed}}), speed));
    fix.utc.wDay = 20;
    std::string dateText, timeText;
    expectedLocalTexts(fix.utc, dateText, timeText);
    Pixels nextDay = compose(fix);
    EXPECT_TRUE(sameIn(nextDay, backgroundWithTexts({{dateText, date}}), date)) << dateText;
    // Closing the port shows the bare picture; opening it again the record.
    EXPECT_TRUE(compose(fix) == nextDay);
    renderer.setPortOpen(0);
    EXPECT_TRUE(compose() == background);
    renderer.setPortOpen(1);
    EXPECT_TRUE(compose() == nextDay);
    // A new attach starts from a new back buffer.
    ASSERT_TRUE(renderer.attach(instance, window));
    renderer.setPortOpen(1);
    renderer.setFix(&fix);
    EXPECT_TRUE(compose() == nextDay);
}

// An owner whose copy hands the renderer a record other than the one bound, and counts.
struct CopyProbe : FixSource {
    mutable const GpsFix* seenSource = nullptr;
    mutable int calls = 0;
    std::int32_t isOpen() const override { return 1; }
    const GpsFix* currentFix() const override { return seenSource; }
    void copyFix(const GpsFix& source, GpsFix* copy) const override {
        seenSource = &source;
        ++calls;
        *copy = source;
        copy->speedKnots = 20;  // 37 km/hr
    }
};

// The NMEA port as the engine hands its record on: copied under the decoder's lock.
struct PortFix : FixSource {
    explicit PortFix(NmeaPort& port) : port(port) {}
    std::int32_t isOpen() const override { return 1; }
    const GpsFix* currentFix() const override { return &port.fix; }
    void copyFix(const GpsFix& record, GpsFix* copy) const override {
        NmeaPort::copyFixLocked(&port, record, copy);
    }
    NmeaPort& port;
};

TEST_F(Renderer, ItDrawsFromTheCopyItTakesThroughTheHook) {
    GpsFix fix = fixWithTime();  // 10 knots: 18 km/hr
    CopyProbe probe;
    renderer.setPortOpen(1);
    renderer.setFix(&fix, &probe);
    Pixels drawn = compose();
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.seenSource, &fix);
    EXPECT_EQ(fix.speedKnots, 10.0);

    ViewRect r = statusFieldRect(kSpeedField);
    Pixels want = backgroundWithTexts({{"37 km/hr", r}});
    EXPECT_TRUE(differences(drawn, want, r.left, r.top, r.right, r.bottom).empty());

    // Binding without a hook drops the old one with the old record.
    renderer.setFix(&fix);
    compose();
    EXPECT_EQ(probe.calls, 1);
    // No copy is taken when there is nothing to draw.
    renderer.setFix(&fix, &probe);
    renderer.setPortOpen(0);
    compose();
    EXPECT_EQ(probe.calls, 1);
}

// A sentence as the serial port hands it on: with its checksum and the carriage return.
std::string framed(const std::string& body) {
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r", nmeaChecksum(body.data(), body.size()));
    return "$" + body + tail;
}


TEST_F(Renderer, WithTheNmeaPortsLockNoSentenceShowsHalfApplied) {
    // Two GGA sentences that differ in both the fields they write (DOP and altitude); the
    // port decodes them in turn on another thread while the view is composed here.
    const std::string first = framed("GPGGA,120000,2502.0,N,12133.0,E,1,08,1.1,111.0,M,0.0,M,,");
    const std::string second = framed("GPGGA,120001,2502.0,N,12133.0,E,1,08,9.9,999.0,M,0.0,M,,");
    NmeaPort port;
    const ViewRect dop = statusFieldRect(kDopField), altitude = statusFieldRect(kAltitudeField);
    ASSERT_EQ(port.onLine(first.data(), static_cast<int>(first.size())), 1);
    Pixels viewOfFirst = compose(port.fix);
    ASSERT_EQ(port.onLine(second.data(), static_cast<int>(second.size())), 1);
    Pixels viewOfSecond = compose(port.fix);
    ASSERT_FALSE(sameIn(viewOfFirst, viewOfSecond, dop));
    ASSERT_FALSE(sameIn(viewOfFirst, viewOfSecond, altitude));

    renderer.setPortOpen(1);
    const PortFix owner(port);
    renderer.setFix(&port.fix, &owner);
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        for (int i = 0; !stop.load(); ++i) {
            const std::string& line = i % 2 ? first : second;
            port.onLine(line.data(), static_cast<int>(line.size()));
        }
    });
    int ofFirst = 0, ofSecond = 0, mixed = 0;
    for (int k = 0; k < 300; ++k) {
        Pixels view = compose();
        bool isFirst = sameIn(view, viewOfFirst, dop) && sameIn(view, viewOfFirst, altitude);
        bool isSecond = sameIn(view, viewOfSecond, dop) && sameIn(view, viewOfSecond, altitude);
        ofFirst += isFirst;
        ofSecond += isSecond;
        mixed += !isFirst && !isSecond;
    }
    stop = true;
    reader.join();
    EXPECT_EQ(mixed, 0);
    EXPECT_GT(ofFirst, 0);
    EXPECT_GT(ofSecond, 0);
}

// A view composed whole, by a renderer of its own window that is attached anew each time.
class WholeComposition {
public:
    WholeComposition() : window(createTestWindow()), dc(GetDC(window)) {}
    ~WholeComposition() {
        renderer.detach();
        ReleaseDC(window, dc);
        DestroyWindow(window);
    }
    Pixels of(std::int32_t portOpen, const GpsFix* fix) {
        renderer.attach(GetModuleHandle(nullptr), window);
        renderer.setPortOpen(portOpen);
        renderer.setFix(fix);
        renderer.render();
        Surface target(dc, kWindowWidth, kWindowHeight);
        renderer.present(target.dc());
        return target.read();
    }

private:
    HWND window;
    HDC dc;
    StatusRenderer renderer;
};

// Brings the view up to date as the panel does, and checks after each step that the back
// buffer, and a screen that only ever received the rectangles each composition said it
// changed, both show exactly what a whole composition of the same record shows.
class FollowingTheReceiver {
public:
    FollowingTheReceiver(StatusRenderer& renderer, HDC like)
        : renderer(renderer), screen(like, kWindowWidth, kWindowHeight),
          buffer(like, kWindowWidth, kWindowHeight) {
        screen.fill(0xFF00FF);
    }

    // The rectangles this step said it changed, for the caller's own checks.
    ChangedArea step(const std::string& name) {
        ChangedArea changed, again;
        Pixels want;
        // A record without a valid date shows the computer's clock: when that moved on
        // between the two compositions, the step is taken again (which redraws the time).
        for (int attempt = 0; attempt < 3; ++attempt) {
            SYSTEMTIME before, after;
            GetLocalTime(&before);
            renderer.render(attempt == 0 ? &changed : &again);
            const ChangedArea& now = attempt == 0 ? changed : again;
            for (int i = 0; i < now.count; ++i) {
                const ViewRect& r = now.rects[i];
                renderer.present(screen.dc(), RECT{r.left, r.top, r.right, r.bottom});
            }
            want = whole.of(renderer.portOpen(), renderer.fix());
            GetLocalTime(&after);
            if (before.wSecond == after.wSecond) break;
        }
        renderer.present(buffer.dc());
        const Box wrongBuffer = differences(buffer.read(), want, 0, 0, kWindowWidth, kWindowHeight);
        const Box wrongScreen = differences(screen.read(), want, 0, 0, kWindowWidth, kWindowHeight);
        EXPECT_TRUE(wrongBuffer.empty())
            << name << ": back buffer, " << wrongBuffer.count << " pixels differ in ("
            << wrongBuffer.left << "," << wrongBuffer.top << ")-(" << wrongBuffer.right << ","
            << wrongBuffer.bottom << ")";
        EXPECT_TRUE(wrongScreen.empty())
            << name << ": screen, " << wrongScreen.count << " pixels differ in ("
            << wrongScreen.left << "," << wrongScreen.top << ")-(" << wrongScreen.right << ","
            << wrongScreen.bottom << ")";
        ++steps;
        if (!wrongBuffer.empty() || !wrongScreen.empty()) ++wrong;
        return changed;
    }

    int steps = 0;
    int wrong = 0;

private:
    StatusRenderer& renderer;
    WholeComposition whole;
    Surface screen;
    Surface buffer;
};

int areaOf(const ChangedArea& changed) {
    int sum = 0;
    for (int i = 0; i < changed.count; ++i)
        sum += (changed.rects[i].right - changed.rects[i].left) *
               (changed.rects[i].bottom - changed.rects[i].top);
    return sum;
}

TEST_F(Renderer, EverySentenceOfARealReceiverShowsWhatAWholeCompositionShows) {
    SKIP_WITHOUT_CAPTURES();
    // Each whole capture, sentence by sentence as the serial port decodes them: satellites
    // coming in, the fix, the time moving on.
    for (const std::string& name : captures::names()) {
        NmeaDecoder decoder;
        GpsFix fix{};
        renderer.attach(instance, window);
        renderer.setPortOpen(1);
        renderer.setFix(&fix);
        FollowingTheReceiver follow(renderer, windowDc);
        follow.step(name + " before the first sentence");
        int sentence = 0, whole = 0;
        for (const std::string& line : captures::readLines(name)) {
            if (!decoder.decode(line.data(), static_cast<int>(line.size()), &fix)) continue;
            ++sentence;
            const ChangedArea changed = follow.step(name + " sentence " + std::to_string(sentence));
            whole += areaOf(changed) >= kWindowWidth * kWindowHeight;
            if (follow.wrong > 3) break;  // enough to see what is wrong
        }
        EXPECT_GT(sentence, 20) << name;
        // Once the view shows a record, a sentence changes a few texts and bars of it.
        EXPECT_EQ(whole, 0) << name;
    }
}

TEST_F(Renderer, EveryKindOfChangeShowsWhatAWholeCompositionShows) {
    // Steps applied one after the other, each to the record the one before left.
    auto sky = [](GpsFix& f) {
        f.satellitesInView = kSatelliteSlots;
        for (int i = 0; i < kSatelliteSlots; ++i) {
            f.satellites[i] = {i * 3 + 2, 8 + 7 * i, 31 * i, 18 + 3 * i};
            f.usedPrn[i] = static_cast<std::uint8_t>(i % 3 != 1 ? i * 3 + 2 : 0);
        }
    };
    GpsFix fix = fixWithTime();
    // Whole: the view is composed whole (first, opened, closed, bound, attached); else only
    // where it changed.
    enum Composition { kInPart, kWhole, kNothing };
    struct Step {
        const char* name;
        std::function<void()> change;
        Composition composition = kInPart;
    };
    const std::vector<Step> steps = {
        {"the first view", [] {}, kWhole},
        {"a full sky", [&] { sky(fix); }},
        {"the next second", [&] { fix.utc.wSecond = 57; }},
        {"new signals", [&] { for (auto& s : fix.satellites) s.snr += 5; }},
        {"the next day", [&] { fix.utc = {2004, 11, 0, 20, 0, 0, 0, 0}; }},
        {"a satellite vanishes in the middle", [&] { fix.satellites[4].prn = 0; }},
        {"it comes back", [&] { fix.satellites[4].prn = 14; }},
        {"only three in view", [&] { fix.satellitesInView = 3; }},
        {"twelve again", [&] { fix.satellitesInView = kSatelliteSlots; }},
        {"fourteen in view: still twelve slots", [&] { fix.satellitesInView = 14; }, kNothing},
        {"a dot moves", [&] { fix.satellites[6].elevation = 70; fix.satellites[6].azimuth = 300; }},
        {"dots on top of each other", [&] { for (int i = 0; i < 4; ++i) fix.satellites[i] = {i + 1, 40 + i, 100 + 4 * i, 30}; }},
        {"they part", [&] { for (int i = 0; i < 4; ++i) fix.satellites[i] = {i + 1, 10 + 20 * i, 90 * i, 30}; }},
        {"used ones no longer used", [&] { for (auto& p : fix.usedPrn) p = 0; }},
        {"all used", [&] { for (int i = 0; i < kSatelliteSlots; ++i) fix.usedPrn[i] = static_cast<std::uint8_t>(fix.satellites[i].prn); }},
        {"signals lost", [&] { fix.satellites[2].snr = 0; fix.satellites[3].snr = 0; }},
        {"strong signals", [&] { fix.satellites[2].snr = 50; fix.satellites[5].snr = 44; }},
        {"the weakest", [&] { fix.satellites[7].snr = 1; fix.usedPrn[7] = 0; }},
        {"a three-digit PRN", [&] { fix.satellites[8].prn = 120; }},
        {"it becomes one digit", [&] { fix.satellites[8].prn = 7; }},
        {"wide figures", [&] { fix.satellites[1].snr = 100; fix.satellites[9].snr = 123456; }},
        {"long texts", [&] { fix.fixMode = '1'; fix.speedKnots = 5000000; fix.altitude = -123456789; fix.course = 359; }},
        {"become short", [&] { fix.fixMode = '4'; fix.speedKnots = 0; fix.altitude = 5; fix.course = 0; }},
        {"no hemispheres yet", [&] { fix.latHemisphere = 0; fix.lonHemisphere = 0; }},
        {"hemispheres", [&] { fix.latHemisphere = 'S'; fix.lonHemisphere = 'W'; }},
        {"an ampersand", [&] { fix.latHemisphere = '&'; }},
        {"a dot down in the bar band", [&] { fix.satellites[3] = {4, -60, 180, 25}; }},
        {"and back in the sky", [&] { fix.satellites[3] = {4, 30, 180, 25}; }},
        {"the port closes", [&] { renderer.setPortOpen(0); }, kWhole},
        {"and opens", [&] { renderer.setPortOpen(1); }, kWhole},
        {"no record bound", [&] { renderer.setFix(nullptr); }, kWhole},
        {"bound again", [&] { renderer.setFix(&fix); }, kWhole},
        {"a new attach", [&] { renderer.attach(instance, window); }, kWhole},
        {"nothing changes", [] {}, kNothing},
    };
    renderer.setPortOpen(1);
    renderer.setFix(&fix);
    FollowingTheReceiver follow(renderer, windowDc);
    for (const Step& step : steps) {
        step.change();
        const ChangedArea changed = follow.step(step.name);
        const int area = areaOf(changed);
        switch (step.composition) {
            case kWhole: EXPECT_GE(area, kWindowWidth * kWindowHeight) << step.name; break;
            case kInPart: EXPECT_GT(area, 0) << step.name; EXPECT_LT(area, kWindowWidth * kWindowHeight) << step.name; break;
            case kNothing: EXPECT_EQ(changed.count, 0) << step.name; break;
        }
    }
}

// The view of a real receiver's last state after a whole capture, saved for people to look
// at: <build>/tests/display/status-view-<capture>-<variant>.png.
TEST_F(Renderer, ScreenshotOfRealCaptures) {
    SKIP_WITHOUT_CAPTURES();
    for (const std::string& name : captures::names()) {
        NmeaDecoder decoder;
        GpsFix fix{};
        int decoded = 0;
        for (const std::string& line : captures::readLines(name)) {
            // As the serial port delivers it: up to and with the first CR or LF.
            std::size_t end = line.find_first_of("\r\n");
            std::string text = end == std::string::npos ? line : line.substr(0, end + 1);
            decoded += decoder.decode(text.data(), static_cast<int>(text.size()), &fix) != 0;
        }
        ASSERT_GT(decoded, 0) << name;
        Pixels view = compose(fix);
        Pixels background = bare();
        if (fix.satellitesInView > 0) {
            EXPECT_FALSE(differences(view, background, 0, 0, 149, 149).empty()) << name;
        }
        std::string file = std::string(ORBISK_TEST_OUTPUT_DIR) + "/status-view-" +
                           name.substr(0, name.find('.')) + (kPocketPc ? "-pocket" : "-desktop") +
                           ".png";
        EXPECT_TRUE(writePng(file, view.width, view.height, view.values)) << file;
    }
}

}  // namespace
