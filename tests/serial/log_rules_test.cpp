#include <gtest/gtest.h>

#include <algorithm>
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
// count read before the trim minus 5, which the list refuses while negative. It also records
// every insert and the most entries it ever held.
struct ListModel {
    std::deque<int> entries;
    std::vector<int> inserted;
    std::size_t most = 0;
    long top = 0;
    void insert(int value) {
        entries.push_back(value);
        inserted.push_back(value);
        if (entries.size() > most) most = entries.size();
    }
    void log(int value) {
        const long count = static_cast<long>(entries.size());
        while (entries.size() > 100) entries.pop_front();
        insert(value);
        const long index = count - 5;
        if (index >= 0) top = index;
    }
    // The same lines applied as one batch by the plan.
    void apply(const std::vector<int>& lines) {
        const LogBatchPlan plan =
            planLogBatch(static_cast<long>(entries.size()), static_cast<long>(lines.size()));
        ASSERT_EQ(plan.insertGrowing + plan.insertReplacing, static_cast<long>(lines.size()));
        for (long i = 0; i < plan.removeOldest; ++i) entries.pop_front();
        std::size_t next = 0;
        for (long i = 0; i < plan.insertGrowing; ++i) insert(lines[next++]);
        for (long i = 0; i < plan.insertReplacing; ++i) {
            entries.pop_front();
            insert(lines[next++]);
        }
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

// Batches of every size onto lists of every length give what logging line by line gives:
// the same entries and top index, every line inserted in order, and never a longer list.
TEST(LogList, ABatchLeavesTheListAsLineByLineLogging) {
    for (long before : {0L, 1L, 4L, 5L, 50L, 99L, 100L, 101L, 102L, 140L}) {
        for (long lines : {1L, 2L, 3L, 6L, 50L, 100L, 101L, 102L, 250L, 430L, 1000L}) {
            SCOPED_TRACE(testing::Message() << before << " entries, " << lines << " lines");
            ListModel oneByOne, batched;
            for (long i = 0; i < before; ++i) {
                oneByOne.entries.push_back(static_cast<int>(-1 - i));
                batched.entries.push_back(static_cast<int>(-1 - i));
            }
            oneByOne.most = batched.most = static_cast<std::size_t>(before);
            std::vector<int> batch;
            for (long i = 0; i < lines; ++i) {
                oneByOne.log(static_cast<int>(i));
                batch.push_back(static_cast<int>(i));
            }
            batched.apply(batch);
            EXPECT_EQ(batched.entries, oneByOne.entries);
            EXPECT_EQ(batched.top, oneByOne.top);
            EXPECT_EQ(batched.inserted, oneByOne.inserted);
            EXPECT_LE(batched.most, oneByOne.most);
        }
    }
}

TEST(LogList, BatchPlansOfTheRule) {
    struct Case {
        long before, lines;
        LogBatchPlan plan;
    };
    const Case cases[] = {
        {0, 1, {0, 1, 0, -5}},        // the first line: nothing to scroll to yet
        {0, 1000, {0, 101, 899, 96}}, // a burst: each line after the 101st replaces the oldest
        {101, 1, {1, 1, 0, 96}},      // the steady state
        {101, 3, {1, 1, 2, 96}},
        {101, 430, {1, 1, 429, 96}},  // a second at 256000 bit/s
        {103, 1, {3, 1, 0, 98}},      // two panel entries on a full list
        {103, 2, {3, 1, 1, 96}},
        {10, 20, {0, 20, 0, 24}},     // 29 read by the last, minus 5
        {90, 20, {0, 11, 9, 96}},
        {5, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " entries, " << c.lines << " lines");
        const LogBatchPlan plan = planLogBatch(c.before, c.lines);
        EXPECT_EQ(plan.removeOldest, c.plan.removeOldest);
        EXPECT_EQ(plan.insertGrowing, c.plan.insertGrowing);
        EXPECT_EQ(plan.insertReplacing, c.plan.insertReplacing);
        EXPECT_EQ(plan.topIndex, c.plan.topIndex);
    }
}

std::string heldText(const LogRing& ring, int i) {
    return std::string(ring.text(i), static_cast<std::size_t>(ring.length(i)));
}

// A sentence of `length` characters before its "*3F\r\n", numbered.
std::string sentenceOf(int length, int number) {
    std::string line = "$GPGSA," + std::to_string(number) + ",";
    line.resize(static_cast<std::size_t>(length < 8 ? 8 : length), 'x');
    return line + "*3F\r\n";
}

void push(LogRing& ring, const std::string& line) {
    ring.push(line.c_str(), static_cast<int>(line.size()));
}

// At 256000 bit/s, the fastest the program reads, the wire carries 25 600 bytes a second:
// about 430 sentences of 60 bytes. A second of it is held whole without calling for an early
// apply, in usual sentences and in the longest lines alike.
TEST(LogHandOver, RingHoldsASecondOfTheFastestStream) {
    struct Case {
        int textLength;  // the line is 5 bytes longer on the wire
        int lines;
    };
    const Case cases[] = {{55, 430}, {512, 50}, {100, 245}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textLength);
        auto ring = std::make_unique<LogRing>();
        for (int i = 0; i < c.lines; ++i) push(*ring, sentenceOf(c.textLength, i));
        EXPECT_EQ(ring->arrived(), c.lines);
        ASSERT_EQ(ring->held(), c.lines);
        EXPECT_FALSE(ring->nearlyFull());
        for (int i = 0; i < c.lines; ++i) {
            const std::string line = sentenceOf(c.textLength, i);
            ASSERT_EQ(heldText(*ring, i), line.substr(0, line.find('*'))) << i;
        }
    }
}

// The ring calls for an apply while a quarter of a second of the fastest stream still fits:
// after nearlyFull, another 108 usual sentences (or 6400 bytes of the longest lines) go in
// before the first line is pushed out.
TEST(LogHandOver, RingIsNearlyFullWhileAQuarterSecondStillFits) {
    struct Case {
        int textLength;
        int linesAfter;
    };
    const Case cases[] = {{55, 108}, {512, 13}, {3, 108}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textLength);
        auto ring = std::make_unique<LogRing>();
        int pushed = 0;
        while (!ring->nearlyFull()) {
            push(*ring, sentenceOf(c.textLength, pushed++));
            ASSERT_EQ(ring->held(), pushed) << "a line was pushed out before the ring said so";
        }
        for (int i = 0; i < c.linesAfter; ++i) push(*ring, sentenceOf(c.textLength, pushed++));
        EXPECT_EQ(ring->held(), pushed);
    }
}

// Lines of any length, far more than fit: the ring holds the newest lines in order, never
// fewer than the 101 the list keeps, and counts every one.
TEST(LogHandOver, RingBeyondItsRoomKeepsTheNewestInOrder) {
    auto ring = std::make_unique<LogRing>();
    std::vector<std::string> texts;
    unsigned seed = 12345;
    for (int i = 0; i < 8000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Mostly short lines, now and then one of up to 513 characters without a star; then
        // the longest lines with a shorter one now and then, which leaves a gap where the
        // next longest one wraps.
        const unsigned r = seed >> 12;
        int length = static_cast<int>((seed >> 8) % 8 == 0 ? r % 514 : r % 90);
        if (i >= 6000) length = i % 150 == 0 ? 100 + static_cast<int>(r % 400) : 513;
        std::string line = "$" + std::string(static_cast<std::size_t>(length > 1 ? length - 1 : 0), 'a' + i % 26);
        if ((seed >> 20) % 3 == 0) line += "*7A\r\n";
        line.resize(line.size() < 513 ? line.size() : 513);
        push(*ring, line);
        texts.push_back(line.substr(0, line.find('*')));
        ASSERT_EQ(ring->arrived(), i + 1);
        ASSERT_GE(ring->held(), i + 1 < 101 ? i + 1 : 101) << i;
        const int held = ring->held();
        const int first = i + 1 - held;
        // The newest always; all of them now and then.
        ASSERT_EQ(heldText(*ring, held - 1), texts.back()) << i;
        if (i % 97 != 0) continue;
        for (int k = 0; k < held; ++k) ASSERT_EQ(heldText(*ring, k), texts[first + k]) << i << " " << k;
    }
    // The longest lines only, and lines just short of them that leave a gap at each wrap:
    // still the newest 101, whole.
    for (int length : {513, 512, 490}) {
        SCOPED_TRACE(length);
        ring->clear();
        auto line = [length](int i) {
            return "$" + std::string(static_cast<std::size_t>(length - 3), 'a' + i % 26) +
                   std::to_string(i % 10) + "\r";
        };
        for (int i = 0; i < 1000; ++i) push(*ring, line(i));
        ASSERT_GE(ring->held(), 101);
        for (int k = 0; k < 101; ++k)
            ASSERT_EQ(heldText(*ring, ring->held() - 101 + k), line(1000 - 101 + k)) << k;
    }
}

// The hand-over's texts: up to the first star, or the whole line with its line end; counted
// and held from scratch after a clear.
TEST(LogHandOver, RingKeepsLogTextsAndCountsAll) {
    auto ring = std::make_unique<LogRing>();
    for (int i = 0; i < 1000; ++i) {
        const std::string line = "$GPGSA," + std::to_string(i) + "*3F\r";
        push(*ring, line);
    }
    EXPECT_EQ(ring->arrived(), 1000);
    ASSERT_EQ(ring->held(), 1000);
    EXPECT_STREQ(ring->text(0), "$GPGSA,0");
    EXPECT_EQ(ring->length(0), 8);
    EXPECT_STREQ(ring->text(999), "$GPGSA,999");
    ring->clear();
    EXPECT_EQ(ring->arrived(), 0);
    EXPECT_EQ(ring->held(), 0);
    EXPECT_FALSE(ring->nearlyFull());
    // A line without a star is kept whole with its line end; the longest line fits.
    const std::string bare = "$GPGSA,1\r";
    push(*ring, bare);
    const std::string longest = "$" + std::string(511, 'x') + "\r";
    push(*ring, longest);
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

// When the waiting lines are applied, watched every 40 ms: as soon as the line has carried no
// byte for one look and 900 ms have passed since the last apply, otherwise once they have
// waited a second.
TEST(LogApply, FollowsTheLineNotTheLines) {
    struct Case {
        const char* what;
        int lastApplyMsAgo;   // when watching begins; -1: never applied
        const char* line;     // per look, repeated: b the line carried bytes, q it was quiet
        int busyLooks;        // looks of `line` before it falls quiet for good (-1: never)
        int appliedAtLook;    // the first look that applies, counted from 1
    };
    const Case cases[] = {
        // The last sentence of a cycle: nothing follows it.
        {"a line that has gone quiet", -1, "b", 0, 1},
        // 4800 bit/s: bytes all through a cycle of about 900 ms, then silence; the last apply
        // was at the end of the cycle before.
        {"a cycle at 4800 bit/s", 100, "b", 22, 23},
        // 115200 bit/s with the line busy: never quiet, so once lines have waited a second.
        {"a busy line", -1, "b", -1, 25},
        {"a cycle longer than a second", -1, "b", 30, 25},
        // Ten cycles a second at 115200: quiet after each, but applied about once a second.
        {"a receiver of ten cycles a second", 50, "bq", -1, 22},
    };
    for (const Case& c : cases) {
        LogApplyPacer pacer;
        std::uint32_t bytes = 123456;
        std::uint32_t now = 0xFFFFFF00u;  // the tick count wraps during the watch
        if (c.lastApplyMsAgo >= 0) pacer.applied(now - static_cast<std::uint32_t>(c.lastApplyMsAgo));
        pacer.startWatching(bytes, now);
        const std::string line = c.line;
        int applied = 0;
        for (int look = 1; look <= 40 && !applied; ++look) {
            now += 40;
            const bool busy = (c.busyLooks < 0 || look <= c.busyLooks) &&
                              line[static_cast<std::size_t>(look - 1) % line.size()] == 'b';
            if (busy) bytes += 19;
            if (pacer.applyNow(bytes, now)) applied = look;
        }
        EXPECT_EQ(applied, c.appliedAtLook) << c.what;
    }
}

// The looks the pacer asks for: none before the one that can first find the line quiet, so a
// cycle's lines waiting most of a second cost a few looks, not one every 40 ms; and the
// apply still comes within one look of the moment the rule names (the line quiet for 40 ms
// and 900 ms since the last apply, or the lines a second waiting).
TEST(LogApply, LooksOnlyWhenALookCanDecide) {
    struct Case {
        const char* what;
        int lastApplyMsAgo;  // when watching begins; -1: never applied
        int busyUntilMs;     // the line carries bytes until then (-1: for good)
        int busyOfEvery100;  // or, when not 0: bytes for this many ms of every 100
        int earliestMs;      // the window the apply must fall in, from when watching begins
        int latestMs;
        int mostLooks;
    };
    const Case cases[] = {
        {"a line that has gone quiet, first watch", -1, 0, 0, 40, 40, 1},
        // The cycle's first line comes 250 ms after the last cycle's apply; its last byte
        // 700 ms later. Quiet from 740, spaced from 650.
        {"a cycle at 4800 bit/s", 250, 700, 0, 740, 780, 6},
        // Lines waiting at once after an apply on a line that never falls quiet: due at 1000.
        {"a busy line", 0, -1, 0, 1000, 1000, 6},
        // Ten cycles a second, each 60 ms of bytes: quiet 40 ms at a time; spaced from 850.
        {"a receiver of ten cycles a second", 50, -1, 60, 850, 1000, 6},
        // Nothing known of an apply yet: looks every 40 ms, due at 1000.
        {"a busy line, first watch", -1, -1, 0, 1000, 1000, 25},
    };
    for (const Case& c : cases) {
        const std::uint32_t start = 0xFFFFFE00u;  // the tick count wraps during the watch
        auto bytesAt = [&](int t) -> std::uint32_t {  // one byte a busy millisecond
            if (c.busyOfEvery100) return static_cast<std::uint32_t>(
                t / 100 * c.busyOfEvery100 + std::min(t % 100, c.busyOfEvery100));
            return static_cast<std::uint32_t>(c.busyUntilMs < 0 ? t : std::min(t, c.busyUntilMs));
        };
        LogApplyPacer pacer;
        if (c.lastApplyMsAgo >= 0) pacer.applied(start - static_cast<std::uint32_t>(c.lastApplyMsAgo));
        pacer.startWatching(bytesAt(0), start);
        int t = 0;
        int looks = 0;
        int appliedAt = -1;
        while (appliedAt < 0 && t < 3000) {
            t += static_cast<int>(pacer.nextLookInMs(start + static_cast<std::uint32_t>(t)));
            ++looks;
            if (pacer.applyNow(bytesAt(t), start + static_cast<std::uint32_t>(t))) appliedAt = t;
        }
        EXPECT_GE(appliedAt, c.earliestMs) << c.what;
        EXPECT_LE(appliedAt, c.latestMs) << c.what;
        EXPECT_LE(looks, c.mostLooks) << c.what;
    }
}

}  // namespace
