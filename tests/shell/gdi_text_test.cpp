// The GDI and text helpers under Wine: the fonts they make, read back from the system, and
// the texts they hand to the window calls.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "celayer/win/pocket_look.h"
#include "shell/win/gdi_text.h"

namespace {

TEST(Fonts, CreateFontAsksForTheCharacterHeight) {
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    // Zero points makes no font at all, so there is nothing to delete here.
    EXPECT_EQ(createFont(screen, 0, false), nullptr);
    const struct {
        int points;
        bool bold;
        int weight;
    } cases[] = {{10, false, 400}, {14, false, 400}, {9, true, 600}};
    for (const auto& c : cases) {
        HFONT font = createFont(screen, c.points, c.bold);
        ASSERT_NE(font, nullptr);
        LOGFONT d = {};
        ASSERT_TRUE(GetObject(font, sizeof d, &d));
        // A negative height asks GDI for the height of the characters, a positive one for that of
        // the whole cell. MulDiv rounds to the nearest: at 96 dots per inch, 10 points is 13.33
        // and gives -13.
        EXPECT_EQ(d.lfHeight, -MulDiv(c.points, dpi, 72));
        EXPECT_EQ(d.lfWeight, c.weight);
        EXPECT_EQ(d.lfCharSet, 136);
        EXPECT_EQ(d.lfFaceName[0], 0);
        EXPECT_EQ(d.lfWidth, 0);
        EXPECT_EQ(d.lfItalic, 0);
        DeleteObject(font);
    }
    // A literal checked apart from the formula above: 14 * 96 / 72 is 18.67, so -19, where plain
    // integer division would give -18.
    if (dpi == 96) {
        HFONT font = createFont(screen, 14, false);
        LOGFONT d = {};
        GetObject(font, sizeof d, &d);
        EXPECT_EQ(d.lfHeight, -19);
        DeleteObject(font);
    }
    ReleaseDC(nullptr, screen);
}

TEST(Fonts, SemiboldSystemFontIsTheSystemFontAtWeight600) {
    LOGFONT system = {};
    // The stock font belongs to the system and is not deleted; only the font created from it is.
    ASSERT_TRUE(GetObject(GetStockObject(SYSTEM_FONT), sizeof system, &system));
    HFONT font = createSemiboldSystemFont();
    ASSERT_NE(font, nullptr);
    LOGFONT d = {};
    ASSERT_TRUE(GetObject(font, sizeof d, &d));
    EXPECT_EQ(d.lfWeight, 600);
    EXPECT_EQ(d.lfHeight, system.lfHeight);
    EXPECT_EQ(d.lfCharSet, system.lfCharSet);
    EXPECT_EQ(std::basic_string<TCHAR>(d.lfFaceName), std::basic_string<TCHAR>(system.lfFaceName));
    DeleteObject(font);
}

TEST(WindowTexts, NullIsEmptyTheLongestTextFitsAndALongerOneIsCut) {
    const WindowText none(nullptr);
    // Looks at all the units, not just the first, so anything left behind an early terminator
    // would show.
    for (TCHAR unit : none.units) EXPECT_EQ(unit, 0);

    const WindowText scan("Scan COM3...Found GPS!");
    EXPECT_EQ(std::basic_string<TCHAR>(scan.units),
              std::basic_string<TCHAR>(TEXT("Scan COM3...Found GPS!")));

    // A buffer of 100 units holds 99 characters and the terminator.
    const std::string longest(99, 'x');
    const WindowText full(longest.c_str());
    EXPECT_EQ(std::basic_string<TCHAR>(full.units), std::basic_string<TCHAR>(99, TEXT('x')));
    EXPECT_EQ(full.units[99], 0);

    // A longer one is cut to the 99 that fit, in both programs' characters.
    const std::string tooLong = std::string(99, 'y') + std::string(51, 'z');
    // 150 characters go in. The z's begin at the first position that no longer fits, so a single z
    // in the result would mean the cut came too late.
    const WindowText cut(tooLong.c_str());
    EXPECT_EQ(std::basic_string<TCHAR>(cut.units), std::basic_string<TCHAR>(99, TEXT('y')));

    TCHAR room[8];
    // All 8 characters are offered to 8 units: 7 are copied, the terminator takes the last, and
    // the result counts the characters without it.
    EXPECT_EQ(toWindowText("$GPGGA,0", 8, room, 8), 7);
    EXPECT_EQ(std::basic_string<TCHAR>(room), std::basic_string<TCHAR>(TEXT("$GPGGA,")));
    // With no room there is no place even for a terminator, and the count is 0.
    EXPECT_EQ(toWindowText("$GPGGA", 6, room, 0), 0);
}

}  // namespace
