/*
 * Checks the setup panel's constant tables and the small functions that look things up in them,
 * without creating a window. The control and label tables are compared with those in namespace
 * written, cell by cell and for both programs' columns. The other tests go through the lookups by
 * role, id or list index and pick their expectation with kPocketPc, so a build exercises its own
 * program's column. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "setup/setup_controls.h"
#include "tests/setup/written_panel.h"

namespace {

// Ties the enum's values to row numbers. Code that casts a row index to SetupControl, as the
// panel's creation test does, relies on it.
TEST(SetupControls, TableIsInCreationOrder) {
    for (int i = 0; i < kSetupControlCount; ++i)
        EXPECT_EQ(static_cast<int>(kSetupControls[i].role), i);
}

// Lookup from inside gtest's templates would not find an operator in this unnamed namespace, so
// callers compare here and hand EXPECT_TRUE the bool.
bool operator==(const PanelRect& a, const written::Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A null text becomes a visible marker, so it differs from an empty one and no std::string is
// built from null.
std::string textOf(const char* text) { return text ? text : "<none>"; }

// Both programs' columns, whichever program this is.
TEST(SetupControls, TableHoldsTheWrittenControlsCellByCell) {
    static_assert(kSetupControlCount == written::kSetupControlCount, "one row per control");
    for (int i = 0; i < kSetupControlCount; ++i) {
        const SetupControlSpec& got = kSetupControls[i];
        const written::Control& want = written::kSetupControls[i];
        SCOPED_TRACE(want.role);
        EXPECT_STREQ(got.className, want.className);
        EXPECT_EQ(textOf(got.text), textOf(want.text));
        EXPECT_EQ(got.style, want.style);
        EXPECT_EQ(got.desktopId, want.desktopId);
        EXPECT_EQ(got.pocketId, want.pocketId);
        EXPECT_TRUE(got.desktopRect == want.desktopRect);
        EXPECT_TRUE(got.pocketRect == want.pocketRect);
    }
}

TEST(SetupControls, LabelsAreTheWrittenOnes) {
    // Fatal on a mismatch, because the loop indexes both arrays up to the size of one.
    ASSERT_EQ(std::size(kSetupLabels), std::size(written::kSetupLabels));
    for (std::size_t i = 0; i < std::size(kSetupLabels); ++i) {
        EXPECT_STREQ(kSetupLabels[i].text, written::kSetupLabels[i].text);
        EXPECT_TRUE(kSetupLabels[i].rect == written::kSetupLabels[i].rect) << written::kSetupLabels[i].text;
    }
}

// The same number can name different controls: 10111 is Scan on Pocket PC but Open/Close on the
// desktop.
TEST(SetupControls, EachProgramUsesItsOwnIdColumn) {
    EXPECT_EQ(setupControlId(SetupControl::Scan), kPocketPc ? 10111 : 10110);
    EXPECT_EQ(setupControlId(SetupControl::OpenClose), kPocketPc ? 10112 : 10111);
    EXPECT_EQ(setupControlId(SetupControl::PortList), kPocketPc ? 10102 : 10119);
    EXPECT_EQ(setupControlId(SetupControl::Log), kPocketPc ? 10121 : 10124);

    SetupControl role{};
    ASSERT_TRUE(setupControlForId(10119, role));
    EXPECT_EQ(role, kPocketPc ? SetupControl::Sbas : SetupControl::PortList);
    ASSERT_TRUE(setupControlForId(10111, role));
    EXPECT_EQ(role, kPocketPc ? SetupControl::Scan : SetupControl::OpenClose);
    // Ids of the other program only.
    EXPECT_EQ(setupControlForId(kPocketPc ? 10125 : 10102, role), false);
    EXPECT_FALSE(setupControlForId(10, role));
}

TEST(SetupControls, IdsAreUniqueWithinAProgramAndMapBack) {
    std::set<int> ids;
    for (const SetupControlSpec& spec : kSetupControls) {
        // insert reports false in second when the id is already there, which exposes a duplicate.
        EXPECT_TRUE(ids.insert(spec.id()).second) << spec.id();
        SetupControl role{};
        ASSERT_TRUE(setupControlForId(spec.id(), role));
        EXPECT_EQ(role, spec.role);
    }
}

TEST(SetupControls, RectanglesDifferOnlyWhereTheProgramsDiffer) {
    const PanelRect log = setupControlSpec(SetupControl::Log).rect();
    EXPECT_EQ(log.width(), 220);
    EXPECT_EQ(log.height(), kPocketPc ? 75 : 100);
    const PanelRect hot = setupControlSpec(SetupControl::HotStart).rect();
    EXPECT_EQ(hot.top, kPocketPc ? 115 : 140);
    const PanelRect sbas = setupControlSpec(SetupControl::Sbas).rect();
    EXPECT_EQ(sbas.left, kPocketPc ? 140 : 20);
    // The lists' rectangles include their dropped-down part.
    EXPECT_EQ(setupControlSpec(SetupControl::PortList).rect().height(), 120);
}

TEST(SetupControls, StylesAndTexts) {
    EXPECT_EQ(setupControlSpec(SetupControl::PowerSave).style, 0x50010003u);
    EXPECT_EQ(setupControlSpec(SetupControl::Log).style, 0x50B14000u);
    EXPECT_STREQ(setupControlSpec(SetupControl::Sbas).text, "WAAS/EGNOS");
    EXPECT_STREQ(setupControlSpec(SetupControl::Scan).text, "Scan...");
    EXPECT_EQ(setupControlSpec(SetupControl::PortList).text, nullptr);
    static_assert(kSetupPanelStyle == (kPocketPc ? 0x10000000u : 0x50000000u), "panel style");
    EXPECT_TRUE(isCheckBox(SetupControl::Sbas));
    EXPECT_FALSE(isCheckBox(SetupControl::HotStart));
}

TEST(SetupControls, SeparatorRunsToFivePixelsShortOfTheRightEdge) {
    // The right edge is 240 - 5 = 235. Right and bottom are exclusive, so the line covers columns
    // 5 to 234 of row 85 alone.
    const PanelRect rule = separatorRect(240);
    EXPECT_EQ(rule.left, 5);
    EXPECT_EQ(rule.right, 235);
    EXPECT_EQ(rule.top, 85);
    EXPECT_EQ(rule.bottom, 86);
}

TEST(SetupLists, BitRateForEachSelection) {
    const std::int32_t expected[] = {1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200};
    for (int i = 0; i < kBaudRateCount; ++i) EXPECT_EQ(baudRateAt(i), expected[i]);
    // Indexes off either end fall back to 4800, the rate at index 2.
    EXPECT_EQ(baudRateAt(-1), 4800);  // no selection
    EXPECT_EQ(baudRateAt(9), 4800);   // never read past the table
}

TEST(SetupLists, PortEntriesAreCom1ToCom10) {
    char text[kListTextCapacity];
    ASSERT_TRUE(portListText(0, text));
    EXPECT_STREQ(text, "COM1:");
    ASSERT_TRUE(portListText(9, text));
    EXPECT_STREQ(text, "COM10:");
    // Index 10 is one past the tenth port. Refusal also empties the buffer, so the earlier
    // "COM10:" cannot be taken for a result.
    EXPECT_FALSE(portListText(10, text));
    EXPECT_STREQ(text, "");
    // Only the first entry begins with the search text.
    int matches = 0;
    // The match is by prefix: "COM1" without its colon would fit both "COM1:" and "COM10:".
    for (int i = 0; i < kPortListCount; ++i) {
        portListText(i, text);
        if (std::strncmp(text, kInitialPortText, std::strlen(kInitialPortText)) == 0) ++matches;
    }
    EXPECT_EQ(matches, 1);
}

TEST(SetupLists, BitRateEntriesAreTheDecimalRates) {
    char text[kListTextCapacity];
    ASSERT_TRUE(baudListText(2, text));
    EXPECT_STREQ(text, kInitialBaudText);
    ASSERT_TRUE(baudListText(8, text));
    EXPECT_STREQ(text, "115200");
    EXPECT_FALSE(baudListText(9, text));
}

TEST(SetupLists, PortNamesThatDoNotFitAreRefused) {
    // "COM9:" and its terminator fill six bytes exactly; "COM10:" needs seven and is refused
    // whole, not cut short.
    char small[6];
    EXPECT_TRUE(formatPortName(9, small, sizeof small));
    EXPECT_STREQ(small, "COM9:");
    EXPECT_FALSE(formatPortName(10, small, sizeof small));
    EXPECT_STREQ(small, "");
}

}  // namespace
