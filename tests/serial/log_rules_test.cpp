#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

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

// The list box logged into line by line, written from the rule itself: before each insert
// the list is trimmed back to 100 entries, oldest first; then the top index is set to the
// count read before the trim minus 5, which the list refuses while negative.
struct ListModel {
    std::deque<int> entries;
    long top = 0;
    void log(int value) {
        const long count = static_cast<long>(entries.size());
        while (entries.size() > 100) entries.pop_front();
        entries.push_back(value);
        const long index = count - 5;
        if (index >= 0) top = index;
    }
    // The same lines applied as one batch by the plan.
    void apply(const std::vector<int>& lines) {
        const LogBatchPlan plan =
            planLogBatch(static_cast<long>(entries.size()), static_cast<long>(lines.size()));
        for (long i = 0; i < plan.removeOldest; ++i) entries.pop_front();
        for (std::size_t i = lines.size() - static_cast<std::size_t>(plan.insertNewest);
             i < lines.size(); ++i)
            entries.push_back(lines[i]);
        if (plan.topIndex >= 0) top = plan.topIndex;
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

// The setup panel's own entries pile up above 101 between lines; the next logged line trims
// the list back to 101, oldest first, not by one.
TEST(LogList, ForeignEntriesAreTrimmedBackTo101ByTheNextLoggedLine) {
    EXPECT_EQ(logTrimCount(100), 0);
    EXPECT_EQ(logTrimCount(101), 1);
    EXPECT_EQ(logTrimCount(2068), 1968);
    ListModel list;
    for (int i = 0; i < 120; ++i) list.entries.push_back(-1);
    list.apply({1});
    EXPECT_EQ(list.entries.size(), 101u);
    EXPECT_EQ(list.entries.back(), 1);
    EXPECT_EQ(list.top, 115);  // the count it read, 120, minus 5
}

// Batches of every size onto lists of every length give what logging line by line gives.
TEST(LogList, ABatchLeavesTheListAsLineByLineLogging) {
    for (long before : {0L, 1L, 4L, 5L, 50L, 99L, 100L, 101L, 102L, 140L}) {
        for (long lines : {1L, 2L, 3L, 6L, 50L, 100L, 101L, 102L, 250L, 1000L}) {
            SCOPED_TRACE(testing::Message() << before << " entries, " << lines << " lines");
            ListModel oneByOne, batched;
            for (long i = 0; i < before; ++i) {
                oneByOne.entries.push_back(static_cast<int>(-1 - i));
                batched.entries.push_back(static_cast<int>(-1 - i));
            }
            std::vector<int> batch;
            for (long i = 0; i < lines; ++i) {
                oneByOne.log(static_cast<int>(i));
                batch.push_back(static_cast<int>(i));
            }
            batched.apply(batch);
            EXPECT_EQ(batched.entries, oneByOne.entries);
            EXPECT_EQ(batched.top, oneByOne.top);
        }
    }
}

TEST(LogList, BatchPlansOfTheRule) {
    struct Case {
        long before, lines;
        LogBatchPlan plan;
    };
    const Case cases[] = {
        {0, 1, {0, 1, -5}},        // the first line: nothing to scroll to yet
        {0, 1000, {0, 101, 96}},   // a burst: the newest 101, top at 101 - 5
        {101, 1, {1, 1, 96}},      // the steady state
        {101, 3, {3, 3, 96}},
        {103, 1, {3, 1, 98}},      // two panel entries on a full list
        {10, 20, {0, 20, 24}},     // 29 read by the last, minus 5
        {90, 20, {9, 20, 96}},
        {5, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " entries, " << c.lines << " lines");
        const LogBatchPlan plan = planLogBatch(c.before, c.lines);
        EXPECT_EQ(plan.removeOldest, c.plan.removeOldest);
        EXPECT_EQ(plan.insertNewest, c.plan.insertNewest);
        EXPECT_EQ(plan.topIndex, c.plan.topIndex);
    }
}

// The ring keeps the newest 101 log texts in order and counts every line handed over.
TEST(LogHandOver, RingKeepsTheNewest101TextsAndCountsAll) {
    auto ring = std::make_unique<LogRing>();
    for (int i = 0; i < 1000; ++i) {
        const std::string line = "$GPGSA," + std::to_string(i) + "*3F\r";
        ring->push(line.c_str(), static_cast<int>(line.size()));
    }
    EXPECT_EQ(ring->arrived(), 1000);
    ASSERT_EQ(ring->held(), 101);
    EXPECT_STREQ(ring->text(0), "$GPGSA,899");
    EXPECT_EQ(ring->length(0), 10);
    EXPECT_STREQ(ring->text(100), "$GPGSA,999");
    ring->clear();
    EXPECT_EQ(ring->arrived(), 0);
    EXPECT_EQ(ring->held(), 0);
    // A line without a star is kept whole with its line end; the longest line fits.
    const std::string bare = "$GPGSA,1\r";
    ring->push(bare.c_str(), static_cast<int>(bare.size()));
    const std::string longest = "$" + std::string(511, 'x') + "\r";
    ring->push(longest.c_str(), static_cast<int>(longest.size()));
    EXPECT_STREQ(ring->text(0), "$GPGSA,1\r");
    EXPECT_EQ(ring->length(1), 513);
    EXPECT_EQ(std::string(ring->text(1)), longest);
}

TEST(LogList, TopIndexIsNegativeWhileTheListIsShort) {
    EXPECT_FALSE(logNeedsTrim(100));
    EXPECT_TRUE(logNeedsTrim(101));
    EXPECT_EQ(logTopIndex(0), -5);
    EXPECT_EQ(logTopIndex(4), -1);
    EXPECT_EQ(logTopIndex(5), 0);
}

}  // namespace
