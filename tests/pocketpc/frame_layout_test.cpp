// The Pocket PC frame's placement and page rules, without the platform.
#include <gtest/gtest.h>

#include "pocketpc/frame_layout.h"

using namespace pocketframe;

namespace {

bool sameRect(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

TEST(FrameLayout, TheFrameKeepsPlaceAndWidthAndLeavesTheMenuBarItsHeight) {
    // The device's default place for a top-level window: below the 26-pixel navigation bar.
    const Rect shorter = frameBesideMenuBar({0, 26, 240, 320});
    EXPECT_TRUE(sameRect(shorter, {0, 26, 240, 294}));
    EXPECT_EQ(shorter.height(), 294 - 26);
}

struct PlaceCase {
    Rect client;
    int tabHeight;
};

class PagePlaces : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PagePlaces, FollowTheClientRectangleAndTheTabHeight) {
    const auto [client, k] = GetParam();
    const int h = client.height();
    const Rect tabs = tabControlRect(client);
    EXPECT_EQ(tabs.left, client.left - 3);
    EXPECT_EQ(tabs.top, client.top);
    EXPECT_EQ(tabs.width(), client.width() + 3);
    EXPECT_EQ(tabs.height(), h - 26);

    const Rect page = pageRect(client, k);
    EXPECT_EQ(page.left, client.left + 3);
    EXPECT_EQ(page.top, client.top);
    EXPECT_EQ(page.right, client.right + 3);
    EXPECT_EQ(page.bottom, client.bottom - k - 28);
    if (client.top == 0) {
        EXPECT_EQ(page.height(), h - k - 28);
    }
    // The page is as wide as the screen and starts at its edge, inside the tab control.
    EXPECT_EQ(page.width(), client.width());
    EXPECT_EQ(page.left - tabs.left, 6);
}

INSTANTIATE_TEST_SUITE_P(Clients, PagePlaces,
                         ::testing::Values(PlaceCase{{0, 0, 240, 294}, 22},  // the device's
                                           PlaceCase{{0, 0, 240, 294}, 0},
                                           PlaceCase{{0, 0, 240, 268}, 19},
                                           PlaceCase{{0, 0, 320, 214}, 25},
                                           PlaceCase{{5, 10, 245, 304}, 22}));

TEST(FrameLayout, OnlyTheTabControlsSelectionChangeSwitchesPages) {
    struct Case {
        std::uintptr_t id;
        int code;
        bool switches;
    };
    const Case cases[] = {
        {10110, -551, true},    // TCN_SELCHANGE from the tab control
        {10110, -552, false},   // TCN_SELCHANGING
        {10110, -2, false},     // NM_CLICK
        {10110, 0, false},
        {10111, -551, false},   // another control's id
        {10102, -551, false},
        {0, -551, false},
        {static_cast<std::uintptr_t>(-1), -551, false},
        {10110 + 0x10000, -551, false},  // the id's high bits count too
    };
    for (const Case& c : cases)
        EXPECT_EQ(switchesPage(c.id, c.code), c.switches) << c.id << " " << c.code;
}

TEST(FrameLayout, TabOneIsTheStatusPageAndEveryOtherTabTheSetupPage) {
    EXPECT_EQ(pageForTab(1), Page::Status);
    for (long tab : {0L, -1L, 2L, 100L}) EXPECT_EQ(pageForTab(tab), Page::Setup) << tab;
}
