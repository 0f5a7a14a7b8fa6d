#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/variant.h"
#include "display/status_changes.h"
#include "display/status_layout.h"
#include "display/text_runs.h"
#include "tests/display/fix_fixture.h"
#include "tests/display/fixed_font.h"

namespace {

const SYSTEMTIME kLocal = {2004, 11, 5, 19, 8, 5, 9, 0};

StatusLayout layOut(const GpsFix& fix, const SYSTEMTIME& local = kLocal) {
    ViewFontMetrics metrics = fixedMetrics();
    MetricsMeasure measure(metrics);
    StatusLayout layout{};
    layoutStatusView(fix, local, measure, &layout);
    return layout;
}

bool covers(const ChangedArea& area, const ViewRect& box) {
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            if (!area.touches({x, y, x + 1, y + 1})) return false;
    return true;
}

std::string show(const ChangedArea& area) {
    std::string s;
    for (int i = 0; i < area.count; ++i) {
        const ViewRect& r = area.rects[i];
        s += " (" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
             std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
    }
    return s;
}

TEST(ChangedArea, OverlappingBoxesJoinAndBoxesApartStayApart) {
    ChangedArea area;
    area.add({0, 0, 0, 10});  // empty: nothing
    EXPECT_EQ(area.count, 0);
    area.add({0, 0, 10, 10});
    area.add({10, 0, 20, 10});  // shares an edge, not a pixel
    EXPECT_EQ(area.count, 2);
    area.add({5, 5, 15, 8});  // overlaps both: one box around all three
    ASSERT_EQ(area.count, 1);
    EXPECT_EQ(area.rects[0].left, 0);
    EXPECT_EQ(area.rects[0].right, 20);
    EXPECT_EQ(area.rects[0].bottom, 10);
    EXPECT_TRUE(area.touches({19, 9, 30, 30}));
    EXPECT_FALSE(area.touches({20, 0, 30, 10}));
    EXPECT_FALSE(area.touches({0, 10, 30, 20}));
    EXPECT_FALSE(area.touches({5, 5, 5, 6}));  // empty
}

TEST(ChangedArea, AFullListStillCoversEveryBoxAdded) {
    ChangedArea area;
    std::vector<ViewRect> added;
    for (int i = 0; i < 3 * kChangedRectCapacity; ++i) {
        ViewRect box = {(i * 37) % 230, (i * 53) % 250, 0, 0};
        box.right = box.left + 3;
        box.bottom = box.top + 2;
        area.add(box);
        added.push_back(box);
        ASSERT_LE(area.count, kChangedRectCapacity);
    }
    for (const ViewRect& box : added) EXPECT_TRUE(covers(area, box)) << box.left << "," << box.top;
}

// The boxes below are the view's own places: field rectangles, the slot of satellite i at
// x 20i to 20i + 19 with its signal figure in (20i + 2, 170, 20i + 16, 185) and its bar
// standing on row 185, its label at (20i, 186); the dot around the satellite's place.
TEST(StatusChanges, EachChangeCoversItsOldAndNewPlacesAndNothingElse) {
    const ViewRect sky = {0, 0, 149, 149}, band = {0, 150, 240, 203};
    const ViewRect date = {165, 13, 240, 30}, time = {165, 37, 240, 50};
    const ViewRect speed = {175, 207, 240, 225}, direction = {65, 207, 120, 225};
    const ViewRect mode = {150, 132, 240, 146}, captions = {150, 0, 240, 149};
    auto column = [](int slot) { return ViewRect{20 * slot, 150, 20 * slot + 20, 203}; };
    // Bar heights for snr 20 and 30: desktop 20 * 30 / 43 and 30 * 30 / 43, Pocket PC
    // 20 * 33 / 43 and 30 * 33 / 43. The outline runs through the right and bottom edges.
    const int h20 = kPocketPc ? 15 : 13, h30 = kPocketPc ? 23 : 20;
    auto bar = [](int slot, int h) { return ViewRect{20 * slot + 2, 185 - h, 20 * slot + 17, 186}; };
    auto snr = [](int slot) { return ViewRect{20 * slot + 2, 170, 20 * slot + 16, 185}; };
    // Labels of two characters: 14 x 13 in the fixed font. Dots of such a label around
    // (x, y): desktop (x - 8, y - 7, x + 8, y + 7), Pocket PC (x - 7, y - 7, x + 7, y + 7).
    auto dot = [](int x, int y) {
        return kPocketPc ? ViewRect{x - 7, y - 7, x + 7, y + 7} : ViewRect{x - 8, y - 7, x + 8, y + 7};
    };

    GpsFix base = fixWithFields();
    base.satellitesInView = 6;
    for (int i = 0; i < 6; ++i) base.satellites[i] = {10 + i, 40, 60 * i, 20};
    base.satellites[0] = {10, 90, 0, 20};  // at the zenith, (78, 73)
    base.fixMode = '1';                    // "Acquiring: No Fix"

    struct Case {
        const char* name;
        std::function<void(GpsFix&, SYSTEMTIME&)> change;
        std::vector<ViewRect> covered;
        std::vector<ViewRect> untouched;
    };
    const std::vector<Case> cases = {
        {"the next second", [](GpsFix&, SYSTEMTIME& t) { t.wSecond = 6; },
         {time}, {date, sky, band, speed}},
        {"faster", [](GpsFix& f, SYSTEMTIME&) { f.speedKnots = 20; },
         {speed}, {direction, sky, band, captions}},
        {"a stronger signal in slot 3", [](GpsFix& f, SYSTEMTIME&) { f.satellites[3].snr = 30; },
         {snr(3), bar(3, h30), bar(3, h20)}, {column(2), column(4), sky, captions, speed}},
        {"a satellite moves from the zenith to the east horizon",
         [](GpsFix& f, SYSTEMTIME&) { f.satellites[0].elevation = 0; f.satellites[0].azimuth = 90; },
         {dot(78, 73), dot(140, 73)}, {band, captions}},
        {"a satellite goes", [](GpsFix& f, SYSTEMTIME&) { f.satellites[5].prn = 0; },
         {snr(5), bar(5, h20), {100, 186, 114, 199}}, {column(4), captions}},
        {"a long text becomes empty", [](GpsFix& f, SYSTEMTIME&) { f.fixMode = '4'; },
         {mode}, {sky, band, speed}},
    };
    const ViewFontMetrics metrics = fixedMetrics();
    const StatusLayout shown = layOut(base);
    for (const Case& c : cases) {
        GpsFix fix = base;
        SYSTEMTIME local = kLocal;
        c.change(fix, local);
        ChangedArea area;
        ASSERT_TRUE(findChangedArea(shown, layOut(fix, local), metrics, &area)) << c.name;
        for (const ViewRect& r : c.covered) EXPECT_TRUE(covers(area, r)) << c.name << ":" << show(area);
        for (const ViewRect& r : c.untouched) EXPECT_FALSE(area.touches(r)) << c.name << ":" << show(area);
    }

    ChangedArea none;
    ASSERT_TRUE(findChangedArea(shown, layOut(base), metrics, &none));
    EXPECT_EQ(none.count, 0);
}

}  // namespace
