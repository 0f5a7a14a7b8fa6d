// The shell layer's reading of a menu-bar description, without the platform.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "celayer/menubar_description.h"

namespace {

// Low byte first, as the reader expects: 0xFFFE becomes FE FF.
std::vector<unsigned char> bytesOf(const std::vector<std::uint16_t>& words) {
    std::vector<unsigned char> bytes;
    for (std::uint16_t w : words) {
        bytes.push_back(static_cast<unsigned char>(w & 0xFF));
        bytes.push_back(static_cast<unsigned char>(w >> 8));
    }
    return bytes;
}

// The Pocket PC program's own: menu 103, one "Tools" drop-down button.
const std::vector<std::uint16_t> kToolsBar = {103, 1, 0xFFFE, 40008, 4, 0x18, 40010, 0, 0};

}  // namespace

// Two header words, menu id and button count, come before seven words per button, so this bar
// takes 18 bytes. The button's words are image, command, state, style, text id, one word not
// checked here, and popup index.
TEST(MenuBarDescription, ReadsTheProgramsToolsBar) {
    const auto bytes = bytesOf(kToolsBar);
    MenuBarDescription d;
    ASSERT_TRUE(readMenuBarDescription(bytes.data(), bytes.size(), &d));
    EXPECT_EQ(d.menuId, 103);
    ASSERT_EQ(d.buttonCount, 1);
    const MenuBarButton& b = d.buttons[0];
    EXPECT_EQ(b.image, kMenuBarNoImage);
    EXPECT_EQ(b.command, 40008);
    EXPECT_EQ(b.state, kMenuBarButtonEnabled);
    EXPECT_EQ(b.style, kMenuBarDropDown | kMenuBarAutoSize);
    EXPECT_EQ(b.textId, 40010);
    EXPECT_EQ(b.popupIndex, 0);
}

TEST(MenuBarDescription, ReadsSeveralButtonsAndIgnoresPadding) {
    std::vector<std::uint16_t> words = {200, 2, 0xFFFE, 1001, 4, 0x00, 300, 0, 0xFFFF,
                                        3, 1002, 0, 0x18, 301, 0, 2};
    // Two buttons need 2 + 2 * 7 = 16 words; the count decides where reading ends, so a
    // seventeenth is no error.
    words.push_back(0);  // the padding a resource may carry
    const auto bytes = bytesOf(words);
    MenuBarDescription d;
    ASSERT_TRUE(readMenuBarDescription(bytes.data(), bytes.size(), &d));
    EXPECT_EQ(d.menuId, 200);
    ASSERT_EQ(d.buttonCount, 2);
    EXPECT_EQ(d.buttons[0].command, 1001);
    EXPECT_EQ(d.buttons[0].style, 0);
    // The stored word comes back as 65535, not as -1.
    EXPECT_EQ(d.buttons[0].popupIndex, 0xFFFF);
    EXPECT_EQ(d.buttons[1].image, 3);
    EXPECT_EQ(d.buttons[1].command, 1002);
    EXPECT_EQ(d.buttons[1].state, 0);
    EXPECT_EQ(d.buttons[1].textId, 301);
    EXPECT_EQ(d.buttons[1].popupIndex, 2);
}

// Four bytes are enough when the count is 0, whereas a menu id without a count is refused below.
TEST(MenuBarDescription, ABarWithoutButtonsIsADescriptionToo) {
    const auto bytes = bytesOf({103, 0});
    MenuBarDescription d;
    ASSERT_TRUE(readMenuBarDescription(bytes.data(), bytes.size(), &d));
    EXPECT_EQ(d.buttonCount, 0);
}

TEST(MenuBarDescription, RefusesWhatItCannotReadWhole) {
    struct Case {
        const char* what;
        std::vector<std::uint16_t> words;
        int dropBytes;
    };
    // All 65 words that nine buttons need are present, so only the count can cause the refusal.
    std::vector<std::uint16_t> nine(2 + 7 * 9, 0);
    nine[1] = 9;
    // The low bytes of 0x104 and 0x118 are the valid 4 and 0x18, so a reader that merely truncated
    // them would accept both cases.
    const Case cases[] = {
        {"empty", {}, 0},
        {"menu id only", {103}, 0},
        {"one byte short", kToolsBar, 1},
        {"a button short", {103, 2, 0xFFFE, 40008, 4, 0x18, 40010, 0, 0}, 0},
        {"more buttons than a bar holds", nine, 0},
        {"state beyond 8 bits", {103, 1, 0xFFFE, 40008, 0x104, 0x18, 40010, 0, 0}, 0},
        {"style beyond 8 bits", {103, 1, 0xFFFE, 40008, 4, 0x118, 40010, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        auto bytes = bytesOf(c.words);
        // Trimming after the conversion allows an odd size, 17 bytes instead of 18, which whole
        // words cannot express.
        bytes.resize(bytes.size() - static_cast<std::size_t>(c.dropBytes));
        MenuBarDescription d;
        // A stale count shows that a refusal clears the output; even a readable menu id of 103
        // must not be left behind.
        d.buttonCount = 5;
        EXPECT_FALSE(readMenuBarDescription(bytes.data(), bytes.size(), &d)) << c.what;
        EXPECT_EQ(d.buttonCount, 0) << c.what;
        EXPECT_EQ(d.menuId, 0) << c.what;
    }
    // 18 bytes would suffice for one button, so the size gives no ground for refusal and the null
    // pointers must.
    EXPECT_FALSE(readMenuBarDescription(nullptr, 18, nullptr));
    MenuBarDescription d;
    EXPECT_FALSE(readMenuBarDescription(nullptr, 18, &d));
}
