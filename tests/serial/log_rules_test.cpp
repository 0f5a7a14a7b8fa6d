#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "serial/log_rules.h"

namespace {

int cut(const std::string& line) { return logTextLength(line.data(), static_cast<int>(line.size())); }

TEST(LogText, EndsBeforeTheFirstStar) {
    EXPECT_EQ(cut("$GPGGA,1,2*4F\r"), 10);
    EXPECT_EQ(cut("$GPGGA*1*2\r"), 6);
    EXPECT_EQ(cut("*"), 0);
}

TEST(LogText, LineWithoutStarIsLoggedWholeWithItsLineEnd) {
    EXPECT_EQ(cut("$GPGGA,1,2\r"), 11);
    EXPECT_EQ(cut(""), 0);
}

TEST(LogText, PocketPcConvertsAtMost511Characters) {
    EXPECT_EQ(wideLogSourceLength(0), 0);
    EXPECT_EQ(wideLogSourceLength(82), 82);
    EXPECT_EQ(wideLogSourceLength(511), 511);
    EXPECT_EQ(wideLogSourceLength(513), 511);
}

// The list box as the rules drive it: read the count, trim at most one, insert at the end.
struct ListModel {
    std::deque<int> entries;
    long top = 0;
    void log(int value) {
        long count = static_cast<long>(entries.size());
        if (logNeedsTrim(count)) entries.pop_front();
        entries.push_back(value);
        long index = logTopIndex(count);
        if (index >= 0 && index < static_cast<long>(entries.size())) top = index;
    }
};

TEST(LogList, HundredFiftyLinesLeave101EntriesNewestLast) {
    ListModel list;
    for (int i = 0; i < 150; ++i) list.log(i);
    ASSERT_EQ(list.entries.size(), 101u);
    EXPECT_EQ(list.entries.front(), 49);
    EXPECT_EQ(list.entries.back(), 149);
    EXPECT_EQ(list.top, 96);
}

TEST(LogList, ForeignEntriesAreTrimmedOnePerLoggedLine) {
    ListModel list;
    for (int i = 0; i < 120; ++i) list.entries.push_back(-1);
    list.log(1);
    EXPECT_EQ(list.entries.size(), 120u);
    EXPECT_EQ(list.entries.back(), 1);
}

TEST(LogList, TopIndexIsNegativeWhileTheListIsShort) {
    EXPECT_FALSE(logNeedsTrim(100));
    EXPECT_TRUE(logNeedsTrim(101));
    EXPECT_EQ(logTopIndex(0), -5);
    EXPECT_EQ(logTopIndex(4), -1);
    EXPECT_EQ(logTopIndex(5), 0);
}

}  // namespace
