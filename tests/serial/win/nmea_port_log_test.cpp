// The NMEA port's line handler against a real list box: the handler runs on a thread of its
// own, as on the reader thread, and reaches the list box owned by this (UI) thread through
// synchronous messages while this thread pumps.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/variant.h"
#include "engine/tm2_projector.h"
#include "serial/nmea_port.h"
#include "tests/nmea/sentence_fixtures.h"
#include "tests/serial/win/ui_helpers.h"

namespace {

const std::string kGga =
    framed("GPGGA,041234.000,2503.0000,N,12131.0000,E,1,08,0.9,45.0,M,15.0,M,,");
const std::string kGsa = framed("GPGSA,A,3,04,05,09,12,,,,,,,,,2.5,1.3,2.1");
const std::string kGsv1 =
    framed("GPGSV,2,1,08,04,40,083,46,05,17,308,41,09,07,344,39,12,39,201,44");
const std::string kGsv2 =
    framed("GPGSV,2,2,08,14,21,050,40,17,61,250,47,22,55,130,45,30,11,160,38");
const std::string kRmc = framed("GPRMC,041234.000,A,2503.0000,N,12131.0000,E,0.5,87.0,150324,,");

std::string logged(const std::string& line) { return line.substr(0, line.find('*')); }

struct Announcement {
    std::string after;  // the sentence whose handling announced
    int entriesThen;    // list entries at the time of the call
    GpsFix* fix;
};

struct Recorder {
    NmeaPort* port = nullptr;
    HWND list = nullptr;
    std::string current;
    std::vector<Announcement> calls;
    static int onFix(GpsFix* fix, void* context) {
        auto* r = static_cast<Recorder*>(context);
        int entries = static_cast<int>(SendMessage(r->list, LB_GETCOUNT, 0, 0));
        r->calls.push_back({r->current.substr(0, 6), entries, fix});
        return 0;
    }
};

// Runs the lines through onLine on a second thread while this thread serves the list box.
std::vector<int> feed(NmeaPort& port, Recorder& recorder, const std::vector<std::string>& lines) {
    std::vector<int> results;
    std::atomic<bool> finished{false};
    std::thread reader([&] {
        for (const std::string& line : lines) {
            recorder.current = line;
            results.push_back(port.onLine(line.c_str(), static_cast<int>(line.size())));
        }
        finished = true;
    });
    bool ended = ui::pumpUntil([&] { return finished.load(); });
    reader.join();
    EXPECT_TRUE(ended) << "the handler did not get through its list box messages";
    return results;
}

class NmeaPortLog : public ::testing::Test {
protected:
    ui::LogList log;
    NmeaPort port;
    Recorder recorder;
    void SetUp() override {
        ASSERT_NE(log.list(), nullptr);
        recorder.port = &port;
        recorder.list = log.list();
        port.logWindow = log.list();
        port.setFixCallback(&Recorder::onFix, &recorder);
    }
};

TEST_F(NmeaPortLog, SentenceCycleIsLoggedAndAnnouncedAsTheProgramDoes) {
    std::vector<int> results = feed(port, recorder, {kGga, kGsa, kGsv1, kGsv2, kRmc, kGga, kGsa});
    EXPECT_EQ(results, (std::vector<int>{1, 1, 0, 1, 1, 1, 1}));
    EXPECT_EQ(log.entries(), (std::vector<std::string>{logged(kGga), logged(kGsa), logged(kGsv2),
                                                       logged(kRmc), logged(kGga), logged(kGsa)}));
    std::vector<std::string> announcedAfter;
    for (const Announcement& a : recorder.calls) {
        announcedAfter.push_back(a.after);
        EXPECT_EQ(a.fix, &port.fix);
    }
    if constexpr (kPocketPc) {
        EXPECT_EQ(announcedAfter,
                  (std::vector<std::string>{"$GPGGA", "$GPGSV", "$GPRMC", "$GPGGA", "$GPGSA"}));
    } else {
        EXPECT_EQ(announcedAfter, (std::vector<std::string>{"$GPRMC"}));
    }
    // Each sentence is in the list before its announcement runs.
    ASSERT_FALSE(recorder.calls.empty());
    EXPECT_EQ(recorder.calls.back().entriesThen, kPocketPc ? 6 : 4);
    EXPECT_EQ(port.fix.status, 'A');
    EXPECT_EQ(port.fix.utc.wHour, 4);
}

TEST_F(NmeaPortLog, HundredFiftyLinesLeave101EntriesWithTheNewestLastAndInView) {
    std::vector<std::string> lines;
    for (int i = 0; i < 150; ++i) {
        char body[96];
        std::snprintf(body, sizeof body, "GPGSA,A,3,%02d,05,09,12,,,,,,,,,2.5,1.3,2.1", i % 100);
        lines.push_back(framed(body));
    }
    feed(port, recorder, lines);
    ASSERT_EQ(log.count(), 101);
    EXPECT_EQ(log.entry(0), logged(lines[49]));
    EXPECT_EQ(log.entry(100), logged(lines[149]));
    // The last insert scrolled to the count it read (101) minus 5; the list may stop short of
    // that when its last page is full.
    EXPECT_GE(log.topIndex(), 90);
    EXPECT_LE(log.topIndex(), 96);
}

TEST_F(NmeaPortLog, EntryIsTheSentenceWithoutStarChecksumAndLineEnd) {
    feed(port, recorder, {kGsa});
    ASSERT_EQ(log.count(), 1);
    EXPECT_EQ(log.entry(0), "$GPGSA,A,3,04,05,09,12,,,,,,,,,2.5,1.3,2.1");
    EXPECT_EQ(log.entry(0).size() + 4, kGsa.size());
}

TEST_F(NmeaPortLog, DesktopLogsASentenceWithoutStarWholeWithItsLineEnd) {
    if constexpr (kPocketPc) GTEST_SKIP() << "Pocket PC rejects a sentence without checksum";
    const std::string bare = "$GPGSA,A,3,04,05,09,12,,,,,,,,,2.5,1.3,2.1\r";
    EXPECT_EQ(feed(port, recorder, {bare}), (std::vector<int>{1}));
    EXPECT_EQ(log.entries(), (std::vector<std::string>{bare}));
}

TEST_F(NmeaPortLog, PocketPcDropsAWrongChecksumUnlogged) {
    if constexpr (!kPocketPc) GTEST_SKIP() << "the desktop program does not check checksums";
    std::string wrong = kGsa;
    wrong[wrong.size() - 2] = wrong[wrong.size() - 2] == '0' ? '1' : '0';
    EXPECT_EQ(feed(port, recorder, {wrong}), (std::vector<int>{0}));
    EXPECT_EQ(log.count(), 0);
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(NmeaPortLog, LinesBeforeALogWindowAndCallbackAreDecodedOnly) {
    port.logWindow = nullptr;
    port.setFixCallback(nullptr, nullptr);
    feed(port, recorder, {kGga, kGsv1, kGsv2, kRmc});
    EXPECT_EQ(log.count(), 0);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(port.fix.status, 'A');
    EXPECT_EQ(port.fix.satellitesInView, 8);
}

TEST_F(NmeaPortLog, DesktopLogsTheLongestDeliveredLineWhole) {
    // Pocket PC never decodes a line this long: its checksum field lies beyond the fields the
    // sentence can record, so it fails the check and is not logged.
    if constexpr (kPocketPc) GTEST_SKIP() << "Pocket PC rejects lines whose checksum it cannot find";
    std::string body = "GPGSA,A,3,04,05,09,12,,,,,,,,,2.5,1.3,2.1,";
    std::string line = "$" + body + std::string(513 - 1 - body.size() - 1, 'x') + "\r";
    ASSERT_EQ(line.size(), 513u);
    EXPECT_EQ(feed(port, recorder, {line}), (std::vector<int>{1}));
    EXPECT_EQ(log.entries(), (std::vector<std::string>{line}));
}

// Received sentences are 8-bit text; the Pocket PC program converts them from the ANSI code
// page before they reach its UTF-16 list box, the desktop list box takes them as they are.
// Either way the entry reads as the ANSI text.
TEST_F(NmeaPortLog, EightBitTextIsLoggedAsAnsiText) {
    const std::string line = framed("GPGSA,A,3,04,05,09,12,,,,,,,,,2.5,1.3,2.1,\xB0\xE9\xFC");
    ASSERT_EQ(feed(port, recorder, {line}), (std::vector<int>{1}));
    const std::string text = logged(line);
    wchar_t expected[64] = {};
    int units = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), expected,
                                    63);
    ASSERT_GT(units, 0);
    EXPECT_EQ(log.wideEntry(0), std::wstring(expected, static_cast<size_t>(units)));
    if (GetACP() == 1252) {
        EXPECT_EQ(log.wideEntry(0).substr(text.size() - 3), L"\u00B0\u00E9\u00FC");
    }
}

TEST(NmeaPortGrid, PassesDegreesMinutesAndSecondsUnchanged) {
    NmeaPort north;
    north.fix.latDeg = 25;
    north.fix.latMin = 2;
    north.fix.latSec = 30;
    north.fix.lonDeg = 121;
    north.fix.lonMin = 31;
    north.fix.lonSec = 15;
    double e1 = 0, n1 = 0;
    north.gridPosition(e1, n1);
    Tm2Projector reference;
    reference.latDeg = 25;
    reference.latMin = 2;
    reference.latSec = 30;
    reference.lonDeg = 121;
    reference.lonMin = 31;
    reference.lonSec = 15;
    reference.toGrid();
    EXPECT_DOUBLE_EQ(e1, reference.easting);
    EXPECT_DOUBLE_EQ(n1, reference.northing);
    EXPECT_GT(e1, 250000);  // east of the central meridian
    EXPECT_GT(n1, 2700000);

    NmeaPort south;
    south.fix = north.fix;
    south.fix.latHemisphere = 'S';
    south.fix.lonHemisphere = 'W';
    south.fix.status = 'V';
    double e2 = 0, n2 = 0;
    south.gridPosition(e2, n2);
    EXPECT_DOUBLE_EQ(e2, e1);
    EXPECT_DOUBLE_EQ(n2, n1);
}

}  // namespace
