// Every text the status view shows, for the simulator's drive through Taipei and for every
// real capture, drawn in the view's own font as the device's fonts give it (the test bed's
// prefix of this program's look, tools/wine-fonts.py): its ink stays inside the rectangle the
// view draws it in, so that nothing is cut. Each text is drawn alone, unclipped, with the
// alignment the renderer uses, and its ink found in the pixels.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/variant.h"
#include "display/status_layout.h"
#include "display/win/status_renderer.h"
#include "nmea/nmea_decoder.h"
#include "shell/win/gdi_text.h"
#include "tests/display/win/gdi_pixels.h"
#include "tests/support/captures.h"
#include "tools/gpssim/scenario.h"

namespace {

// The rectangles of the view's texts, as the view's description gives them (left, top, right,
// bottom): each text is drawn as one line, left and top aligned, in its rectangle.
struct FieldBox {
    StatusField field;
    const char* name;
    ViewRect desktop, pocket;
};
constexpr FieldBox kFieldBoxes[] = {
    {kDateField, "date", {165, 13, 240, 30}, {165, 13, 240, 30}},
    {kTimeField, "time", {165, 37, 240, 50}, {165, 37, 240, 50}},
    {kLatitudeField, "latitude", {160, 100, 240, 115}, {160, 100, 240, 112}},
    {kLongitudeField, "longitude", {160, 70, 240, 85}, {160, 70, 240, 85}},
    {kDopField, "DOP", {185, 117, 240, 130}, {185, 117, 240, 130}},
    {kFixModeField, "fix mode", {150, 132, 240, 146}, {150, 132, 240, 146}},
    {kDirectionField, "direction", {65, 207, 120, 225}, {65, 207, 120, 225}},
    {kSpeedField, "speed", {175, 207, 240, 225}, {175, 207, 240, 225}},
    {kAltitudeField, "altitude", {65, 225, 120, 245}, {65, 225, 120, 245}},
    {kPdopField, "PDOP", {175, 225, 240, 245}, {175, 225, 240, 245}},
};
// A signal figure is centred in (20i + 2, 170, 20i + 16, 185) over the foot of slot i's bar.
constexpr ViewRect kSignalFigureBox = {2, 170, 16, 185};

// What is drawn, where and how: the texts the sources gave, each once.
struct Drawn {
    std::string what;  // the field, for the message
    std::string text;
    ViewRect rect;
    UINT format;
    bool operator<(const Drawn& o) const {
        return std::tie(what, text, format) < std::tie(o.what, o.text, o.format);
    }
};

// The view's font in a memory context: the desktop's 10-point font, Pocket PC's the context's
// own (the system font), as the renderer draws them.
class ViewFont {
public:
    ViewFont() : screen(GetDC(nullptr)) {
        if constexpr (!kPocketPc) font = createFont(screen, 10, false);
    }
    ~ViewFont() {
        if (font) DeleteObject(font);
        ReleaseDC(nullptr, screen);
    }
    HDC screen;
    HFONT font = nullptr;
};

class GdiMeasure : public TextMeasure {
public:
    explicit GdiMeasure(HDC dc) : dc(dc) {}
    TextExtent measure(const char* text, int length) override {
        std::basic_string<TCHAR> t = windowString(std::string(text, length).c_str());
        SIZE size = {};
        GetTextExtentPoint32(dc, t.c_str(), static_cast<int>(t.size()), &size);
        return {size.cx, size.cy};
    }
    HDC dc;
};

class TextsFit : public ::testing::Test {
protected:
    void SetUp() override {
        measuring = CreateCompatibleDC(view.screen);
        if (view.font) SelectObject(measuring, view.font);
    }
    void TearDown() override { DeleteDC(measuring); }

    // Lays the view out for `fix` and keeps every text it shows.
    void collect(const GpsFix& fix) {
        GdiMeasure measure(measuring);
        StatusLayout layout{};
        layoutStatusView(fix, localTimeOf(fix.utc), measure, &layout);
        for (const FieldBox& box : kFieldBoxes) {
            const ViewText& t = layout.fields[box.field];
            if (t.length > 0)
                drawn.insert({box.name, std::string(t.text, t.length), kPocketPc ? box.pocket : box.desktop,
                              DT_LEFT | DT_TOP});
        }
        for (int i = 0; i < layout.markCount; ++i) {
            const SatelliteMark& mark = layout.marks[i];
            if (!mark.hasBar) continue;
            // The slot does not change the figure's fit: every slot is 20 pixels on.
            drawn.insert({"signal figure", std::string(mark.snr.text, mark.snr.length), kSignalFigureBox,
                          DT_CENTER | DT_TOP});
        }
    }

    void collectLines(const std::vector<std::string>& lines, GpsFix& fix) {
        NmeaDecoder decoder;
        for (const std::string& line : lines)
            if (decoder.decode(line.data(), static_cast<int>(line.size()), &fix)) collect(fix);
    }

    // The ink of `d` drawn alone, unclipped, in a white margin around its rectangle: the
    // boxes (view pixels) of its ink outside the rectangle, empty when it fits.
    std::string spill(const Drawn& d) {
        constexpr int kMargin = 40;
        const int width = d.rect.right - d.rect.left + 2 * kMargin;
        const int height = d.rect.bottom - d.rect.top + 2 * kMargin;
        Surface s(view.screen, width, height);
        s.fill(0xFFFFFF);
        if (view.font) SelectObject(s.dc(), view.font);
        SetBkMode(s.dc(), TRANSPARENT);
        std::basic_string<TCHAR> t = windowString(d.text.c_str());
        RECT r = {kMargin, kMargin, width - kMargin, height - kMargin};
        DrawText(s.dc(), t.c_str(), static_cast<int>(t.size()), &r, DT_SINGLELINE | DT_NOCLIP | d.format);
        SelectObject(s.dc(), GetStockObject(SYSTEM_FONT));
        const Pixels p = s.read();
        const Box ink = boxOf(p, 0, 0, width, height, [&](int x, int y) { return p.at(x, y) != 0xFFFFFF; });
        if (ink.empty() || (ink.left >= r.left && ink.right < r.right && ink.top >= r.top && ink.bottom < r.bottom))
            return {};
        char text[160];
        std::snprintf(text, sizeof text, "ink x %d..%d y %d..%d outside (%d, %d, %d, %d)",
                      ink.left - kMargin + d.rect.left, ink.right - kMargin + d.rect.left,
                      ink.top - kMargin + d.rect.top, ink.bottom - kMargin + d.rect.top, d.rect.left,
                      d.rect.top, d.rect.right, d.rect.bottom);
        return text;
    }

    void expectEveryTextFits(const char* source) {
        ASSERT_FALSE(drawn.empty()) << source;
        std::map<std::string, int> cut;
        for (const Drawn& d : drawn) {
            const std::string outside = spill(d);
            if (outside.empty()) continue;
            // The first few of each field are enough to see why.
            if (++cut[d.what] <= 3) ADD_FAILURE() << source << ": the " << d.what << " \"" << d.text << "\": " << outside;
        }
        for (const auto& [what, count] : cut)
            if (count > 3) ADD_FAILURE() << source << ": " << count << " texts of the " << what << " in all";
    }

    ViewFont view;
    HDC measuring = nullptr;
    std::set<Drawn> drawn;
};

TEST_F(TextsFit, TheDriveThroughTaipei) {
    // The receiver's first minute (no fix at first, then a 2D and a 3D one), then three hours
    // of the drive a cycle every 13 seconds: speeds, courses, satellites rising and setting.
    constexpr std::int64_t kStart = 1798790400;  // 2027-01-01T08:00:00Z
    const gpssim::Scenario drive(1, kStart);
    GpsFix fix{};
    NmeaDecoder decoder;
    char cycle[4096];
    for (std::int64_t t = 0; t < 3 * 3600; t += t < 60 ? 1 : 13) {
        const std::size_t n = drive.composeCycle(kStart + t, cycle, sizeof cycle);
        ASSERT_GT(n, 0u);
        // Cut as the serial reader cuts: at each CR or LF, which ends the line it is in.
        std::vector<std::string> lines;
        for (std::size_t begin = 0, i = 0; i < n; ++i)
            if (cycle[i] == '\r' || cycle[i] == '\n') {
                lines.emplace_back(cycle + begin, i + 1 - begin);
                begin = i + 1;
            }
        collectLines(lines, fix);
    }
    expectEveryTextFits("the drive");
    EXPECT_TRUE(drawn.count({"fix mode", "Acquiring: No Fix", {}, DT_LEFT | DT_TOP}))
        << "the drive's first seconds have no fix";
}

TEST_F(TextsFit, EveryRealCapture) {
    SKIP_WITHOUT_CAPTURES();
    for (const std::string& name : captures::names()) {
        GpsFix fix{};
        collectLines(captures::readLines(name), fix);
    }
    expectEveryTextFits("the captures");
}

}  // namespace
