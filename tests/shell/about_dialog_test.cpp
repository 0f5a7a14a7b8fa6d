// The About box under Wine: its templates as built, its drawing, and how it ends.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/variant.h"
#include "celayer/win/ce_shell.h"
#include "shell/resource_ids.h"
#include "shell/win/about_dialog.h"
#include "shell/win/gdi_text.h"
#include "shell/win/module_values.h"
#include "tests/display/png_file.h"
#include "tests/display/win/gdi_pixels.h"

namespace {

// Reads a dialog template in the classic (not extended) layout.
class TemplateReader {
public:
    explicit TemplateReader(const std::uint8_t* data) : at(data), base(data) {}
    std::uint16_t word() {
        std::uint16_t v = static_cast<std::uint16_t>(at[0] | at[1] << 8);
        at += 2;
        return v;
    }
    std::uint32_t dword() {
        std::uint32_t low = word();
        return low | static_cast<std::uint32_t>(word()) << 16;
    }
    // A name or ordinal: "#n" for an ordinal, the text otherwise.
    std::string nameOrOrdinal() {
        std::uint16_t first = word();
        if (first == 0xFFFF) return "#" + std::to_string(word());
        std::string text;
        for (std::uint16_t c = first; c; c = word()) text.push_back(static_cast<char>(c));
        return text;
    }
    void alignDword() {
        while ((at - base) % 4) ++at;
    }

private:
    const std::uint8_t* at;
    const std::uint8_t* base;
};

struct Item {
    std::uint32_t style;
    int x, y, cx, cy, id;
    std::string windowClass, title;
};

struct Template {
    std::uint32_t style;
    int x, y, cx, cy;
    std::string menu, windowClass, caption, face;
    int points;
    std::vector<Item> items;
};

Template readTemplate(int id) {
    HINSTANCE instance = GetModuleHandle(nullptr);
    HRSRC found = FindResource(instance, MAKEINTRESOURCE(id), RT_DIALOG);
    EXPECT_NE(found, nullptr);
    if (!found) return {};
    TemplateReader r(static_cast<const std::uint8_t*>(LockResource(LoadResource(instance, found))));
    Template t;
    t.style = r.dword();
    r.dword();  // extended style
    int count = r.word();
    t.x = static_cast<std::int16_t>(r.word());
    t.y = static_cast<std::int16_t>(r.word());
    t.cx = static_cast<std::int16_t>(r.word());
    t.cy = static_cast<std::int16_t>(r.word());
    t.menu = r.nameOrOrdinal();
    t.windowClass = r.nameOrOrdinal();
    t.caption = r.nameOrOrdinal();
    if (t.style & DS_SETFONT) {
        t.points = r.word();
        t.face = r.nameOrOrdinal();
    }
    for (int i = 0; i < count; ++i) {
        r.alignDword();
        Item item;
        item.style = r.dword();
        r.dword();
        item.x = static_cast<std::int16_t>(r.word());
        item.y = static_cast<std::int16_t>(r.word());
        item.cx = static_cast<std::int16_t>(r.word());
        item.cy = static_cast<std::int16_t>(r.word());
        item.id = static_cast<std::int16_t>(r.word());
        item.windowClass = r.nameOrOrdinal();
        item.title = r.nameOrOrdinal();
        r.word();  // creation data
        t.items.push_back(item);
    }
    return t;
}

// Each program's About template as built, written out here rather than read back from the
// resource script.
struct WrittenItem {
    std::uint32_t style;
    int id;
    const char* windowClass;  // "#130" static, "#128" button
    const char* title;
    int x, y, cx, cy;
};
struct WrittenTemplate {
    int id;
    std::uint32_t style;
    int points;
    int x, y, cx, cy;
    std::vector<WrittenItem> items;
};
// clang-format off
const WrittenTemplate kDesktopAbout = {
    // id, style, points, x, y, cx, cy
    103, 0x00C800C0u, 8, 22, 17, 119, 120,
    {
        {0x50000003u, 2, "#130", "#107", 6, 6, 16, 16},   // icon
        {0x50030001u, 1, "#128", "OK", 82, 102, 30, 11},  // OK
    },
};
const WrittenTemplate kPocketAbout = {
    104, 0x80C800C0u, 10, 0, 0, 187, 98,
    {
        {0x50000003u, -1, "#130", "#102", 7, 7, 18, 16},  // icon
    },
};
// clang-format on

TEST(AboutTemplate, AsBuiltForThisProgram) {
    const WrittenTemplate& want = kPocketPc ? kPocketAbout : kDesktopAbout;
    EXPECT_EQ(kAboutDialogTemplate, want.id);
    Template t = readTemplate(kAboutDialogTemplate);
    EXPECT_EQ(t.caption, "About");
    EXPECT_EQ(t.face, "System");
    EXPECT_EQ(t.menu, "");
    EXPECT_EQ(t.windowClass, "");
    EXPECT_EQ(t.style, want.style);
    EXPECT_EQ(t.points, want.points);
    EXPECT_EQ(t.x, want.x);
    EXPECT_EQ(t.y, want.y);
    EXPECT_EQ(t.cx, want.cx);
    EXPECT_EQ(t.cy, want.cy);
    ASSERT_EQ(t.items.size(), want.items.size());
    for (std::size_t i = 0; i < want.items.size(); ++i) {
        SCOPED_TRACE(i);
        const Item& item = t.items[i];
        const WrittenItem& w = want.items[i];
        EXPECT_EQ(item.style, w.style);
        EXPECT_EQ(item.id, w.id);
        EXPECT_EQ(item.windowClass, w.windowClass);
        EXPECT_EQ(item.title, w.title);
        EXPECT_EQ(item.x, w.x);
        EXPECT_EQ(item.y, w.y);
        EXPECT_EQ(item.cx, w.cx);
        EXPECT_EQ(item.cy, w.cy);
    }
}

// The eight drawn lines of both programs, written out here rather than taken from
// about_dialog.h. The copyright, maker and rights lines (entries 4 to 7) say what the program
// chooses, so only their places are written; their texts must not be empty.
struct WrittenLine {
    const char* text;  // null: the program's own text
    RECT rect;
};
const WrittenLine kWrittenLines[kAboutLineCount] = {
    {"Orbisk V1.5 ", {60, 10, 240, 35}},
    {"(Build 0829)", {60, 35, 240, 55}},
    {"", {20, 225, 100, 240}},
    {"", {20, 65, 240, 80}},
    {nullptr, {20, 80, 240, 95}},
    {nullptr, {20, 95, 240, 110}},
    {nullptr, {20, 110, 240, 125}},
    {nullptr, {20, 125, 240, 140}},
};

std::basic_string<TCHAR> writtenText(int entry) {
    const char* text = kWrittenLines[entry].text;
    return text ? windowString(text) : std::basic_string<TCHAR>(kAboutLines[entry].text);
}

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Entries 2 and 3 draw nothing, so only the table shows where they are.
TEST(AboutLines, AreTheWrittenTextsInTheirRectangles) {
    for (int i = 0; i < kAboutLineCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(sameRect(kAboutLines[i].rect, kWrittenLines[i].rect));
        if (kWrittenLines[i].text) {
            EXPECT_TRUE(std::basic_string<TCHAR>(kAboutLines[i].text) == writtenText(i));
        } else {
            EXPECT_NE(kAboutLines[i].text[0], 0);
        }
    }
    const RECT rule = {0, 60, 240, 61};
    EXPECT_TRUE(sameRect(kAboutRule, rule));
}

// What paint() must draw, made here the long way.
Pixels expectedDrawing(HDC like, int width, int height) {
    Surface s(like, width, height);
    s.fill(0xFFFFFF);
    HDC dc = s.dc();
    SetBkMode(dc, TRANSPARENT);
    auto draw = [&](int entry) {
        RECT r = kWrittenLines[entry].rect;
        DrawText(dc, writtenText(entry).c_str(), -1, &r, DT_SINGLELINE | DT_LEFT);
    };
    HFONT header, lines = nullptr;
    if constexpr (kPocketPc) {
        LOGFONT d = {};
        GetObject(GetStockObject(SYSTEM_FONT), sizeof d, &d);
        d.lfHeight = (-14 * GetDeviceCaps(dc, LOGPIXELSY)) / 72;
        header = CreateFontIndirect(&d);
    } else {
        header = createFont(dc, 14, false);
        lines = createFont(dc, 10, false);
    }
    HGDIOBJ original = SelectObject(dc, header);
    draw(0);
    SelectObject(dc, lines ? static_cast<HGDIOBJ>(lines) : original);
    for (int i = 1; i < kAboutLineCount; ++i) draw(i);
    SelectObject(dc, original);
    DeleteObject(header);
    if (lines) DeleteObject(lines);
    RECT rule = {0, 61, 240, 62};
    FillRect(dc, &rule, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    return s.read();
}

TEST(AboutPaint, DrawsTheLinesAndTheRuleAndRestoresTheContext) {
    HDC screen = GetDC(nullptr);
    Surface s(screen, 250, 250);
    s.fill(0xFFFFFF);
    HGDIOBJ fontBefore = GetCurrentObject(s.dc(), OBJ_FONT);
    int modeBefore = GetBkMode(s.dc());
    AboutDialog about;
    about.paint(s.dc());
    EXPECT_EQ(GetCurrentObject(s.dc(), OBJ_FONT), fontBefore);
    EXPECT_EQ(GetBkMode(s.dc()), modeBefore);
    Pixels drawn = s.read();
    Pixels want = expectedDrawing(screen, 250, 250);
    Box wrong = differences(drawn, want, 0, 0, 250, 250);
    EXPECT_TRUE(wrong.empty()) << wrong.count << " pixels differ, first row " << wrong.top;

    // The rule: row 61 from x 0 to 239, nothing above or below it.
    for (int x = 0; x < 240; ++x) {
        ASSERT_EQ(drawn.at(x, 61), 0u) << x;
        ASSERT_EQ(drawn.at(x, 60), 0xFFFFFFu) << x;
        ASSERT_EQ(drawn.at(x, 62), 0xFFFFFFu) << x;
    }
    EXPECT_EQ(drawn.at(240, 61), 0xFFFFFFu);
    // Every text entry leaves ink in its own rectangle; the empty ones leave none.
    for (int i = 0; i < kAboutLineCount; ++i) {
        const RECT& r = kWrittenLines[i].rect;
        Box ink = boxOf(drawn, r.left, r.top, r.right, r.bottom,
                        [&](int x, int y) { return drawn.at(x, y) != 0xFFFFFFu; });
        EXPECT_EQ(ink.empty(), writtenText(i).empty()) << i;
    }
    // Painting again, on a fresh page, draws the same.
    s.fill(0xFFFFFF);
    about.paint(s.dc());
    EXPECT_TRUE(s.read() == drawn);
    ReleaseDC(nullptr, screen);
}

// Drives a running About box from a timer on its own thread: each tick runs the next step
// once the dialog is up. A step returns false to be tried again on the next tick.
struct Driver {
    AboutDialog* dialog = nullptr;
    std::vector<std::function<bool(HWND)>> steps;
    std::size_t next = 0;
    int ticks = 0;
} driver;

void CALLBACK onTick(HWND, UINT, UINT_PTR, DWORD) {
    ++driver.ticks;
    HWND window = driver.dialog ? driver.dialog->window : nullptr;
    if (!window || !IsWindow(window)) return;
    if (driver.ticks > 200) {  // about ten seconds: give up rather than hang
        EndDialog(window, 99);
        return;
    }
    if (driver.next < driver.steps.size() && driver.steps[driver.next](window)) ++driver.next;
}

INT_PTR runDriven(AboutDialog& about, std::vector<std::function<bool(HWND)>> steps) {
    driver = {};
    driver.dialog = &about;
    driver.steps = std::move(steps);
    UINT_PTR timer = SetTimer(nullptr, 0, 50, onTick);
    INT_PTR result = about.runModal(kAboutDialogTemplate, nullptr);
    KillTimer(nullptr, timer);
    // Let a tick already queued go by harmlessly.
    driver.dialog = nullptr;
    return result;
}

Pixels clientPixels(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    Surface s(dc, client.right, client.bottom);
    BitBlt(s.dc(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
    return s.read();
}

// The dialog's own drawing: its client area without its controls, whose look (a focus
// rectangle, for one) follows which window of the screen is active.
std::vector<RECT> controlRects(HWND window) {
    std::vector<RECT> rects;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        rects.push_back(r);
    }
    return rects;
}

void blankControls(Pixels& p, const std::vector<RECT>& controls) {
    for (const RECT& r : controls)
        for (int y = r.top; y < r.bottom && y < p.height; ++y)
            for (int x = r.left; x < r.right && x < p.width; ++x)
                if (x >= 0 && y >= 0) p.values[static_cast<std::size_t>(y) * p.width + x] = 0xFF00FF;
}

bool painted(HWND window) {
    RECT update;
    return IsWindowVisible(window) && !GetUpdateRect(window, &update, FALSE);
}

TEST(AboutRun, EndsAsThisProgramsBoxDoes) {
    theInstance = GetModuleHandle(nullptr);
    if constexpr (kPocketPc) {
        // Full screen below the navigation bar, with the shell's Done button; Esc and
        // Cancel do not end it, Done ends it with 1.
        AboutDialog about;
        RECT placed = {};
        HWND done = nullptr;
        bool aliveAfterCancel = false;
        INT_PTR result = runDriven(about, {
            [&](HWND w) {
                GetWindowRect(w, &placed);
                done = GetDlgItem(w, IDOK);
                SendMessage(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                PostMessage(GetFocus() ? GetFocus() : w, WM_KEYDOWN, VK_ESCAPE, 0);
                return true;
            },
            [&](HWND w) {
                aliveAfterCancel = IsWindow(w) != FALSE;
                PostMessage(GetDlgItem(w, IDOK), BM_CLICK, 0, 0);
                return true;
            },
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(placed.left, 0);
        EXPECT_EQ(placed.top, kCeNavigationBarHeight);
        EXPECT_EQ(placed.right, kCeScreenWidth);
        EXPECT_EQ(placed.bottom, kCeScreenHeight);
        EXPECT_NE(done, nullptr);
        EXPECT_TRUE(aliveAfterCancel);
    } else {
        AboutDialog byButton;
        EXPECT_EQ(runDriven(byButton, {[](HWND w) {
                      PostMessage(GetDlgItem(w, IDOK), BM_CLICK, 0, 0);
                      return true;
                  }}),
                  0);
        AboutDialog byEscape;
        EXPECT_EQ(runDriven(byEscape, {[](HWND w) {
                      PostMessage(GetFocus() ? GetFocus() : w, WM_KEYDOWN, VK_ESCAPE, 0);
                      return true;
                  }}),
                  0);
    }
}

TEST(AboutRun, PaintsOnScreenAndRepaintsTheSameWhenUncovered) {
    theInstance = GetModuleHandle(nullptr);
    AboutDialog about;
    Pixels first, again;
    std::vector<RECT> controls;
    runDriven(about, {
        [&](HWND w) {
            if (!painted(w)) return false;
            first = clientPixels(w);
            controls = controlRects(w);
            InvalidateRect(w, nullptr, TRUE);
            UpdateWindow(w);
            return true;
        },
        [&](HWND w) {
            if (!painted(w)) return false;
            again = clientPixels(w);
            PostMessage(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            return true;
        },
    });
    ASSERT_GT(first.width, 0);
    Pixels screenshot = first;
    blankControls(first, controls);
    blankControls(again, controls);
    Box changed = differences(first, again, 0, 0, first.width, first.height);
    EXPECT_TRUE(changed.empty()) << changed.count << " pixels in " << changed.left << ","
                                 << changed.top << " to " << changed.right << "," << changed.bottom;
    // The rule runs across the client area on row 61.
    for (int x = 0; x < first.width && x < 240; ++x) ASSERT_EQ(first.at(x, 61), 0u) << x;
    std::string file = std::string(ORBISK_TEST_OUTPUT_DIR) + "/about-" +
                       (kPocketPc ? "pocket" : "desktop") + ".png";
    EXPECT_TRUE(writePng(file, screenshot.width, screenshot.height, screenshot.values));
}

}  // namespace
