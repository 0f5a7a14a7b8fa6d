// The NMEA port's line handler against a real list box: the handler runs on a thread of its
// own, as on the reader thread, and hands its lines to this (UI) thread, whose message loop
// applies them to the list box it owns.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "base/variant.h"
#include "engine/tm2_projector.h"
#include "serial/nmea_port.h"
#include "tests/nmea/sentence_fixtures.h"
#include "tests/serial/win/ui_helpers.h"
#include "tests/support/win/dib_section.h"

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
    long loggedThen;    // lines handed to the log at the time of the call
    GpsFix* fix;
};

struct Recorder {
    NmeaPort* port = nullptr;
    std::string current;
    std::vector<Announcement> calls;
    static int onFix(GpsFix* fix, void* context) {
        auto* r = static_cast<Recorder*>(context);
        r->calls.push_back({r->current.substr(0, 6), r->port->linesLogged(), fix});
        return 0;
    }
};

// Runs the lines through onLine on a second thread, as the reader does. With `busyMs` this
// thread first does something else for that long, serving no message; `throughWhileBusy`
// then says whether the handler got through every line meanwhile. Then this thread serves
// its messages until the list box holds every line handed over.
std::vector<int> feed(NmeaPort& port, Recorder& recorder, const std::vector<std::string>& lines,
                      DWORD busyMs = 0, bool* throughWhileBusy = nullptr) {
    std::vector<int> results;
    std::atomic<bool> finished{false};
    std::thread reader([&] {
        for (const std::string& line : lines) {
            recorder.current = line;
            results.push_back(port.onLine(line.c_str(), static_cast<int>(line.size())));
        }
        finished = true;
    });
    if (busyMs) {
        Sleep(busyMs);
        if (throughWhileBusy) *throughWhileBusy = finished.load();
    }
    bool ended = winui::pumpDroppingQuit([&] { return finished.load() && !port.logPending(); });
    reader.join();
    EXPECT_TRUE(ended) << "the handed-over lines never reached the list box";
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
    // Each sentence is handed to the log before its announcement runs.
    ASSERT_FALSE(recorder.calls.empty());
    EXPECT_EQ(recorder.calls.back().loggedThen, kPocketPc ? 6 : 4);
    EXPECT_EQ(port.fix.status, 'A');
    EXPECT_EQ(port.fix.utc.wHour, 4);
}

std::vector<std::string> numberedLines(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        char body[96];
        std::snprintf(body, sizeof body, "GPGSA,A,3,%02d,05,09,12,,,,,,,,,2.5,%d,2.1", i % 100, i);
        lines.push_back(framed(body));
    }
    return lines;
}

// The top index a list box settles on when asked for `index`: it keeps its last page full.
int shownTop(HWND list, int index) {
    RECT client = {};
    GetClientRect(list, &client);
    const int rows = (client.bottom - client.top) / static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
    const int lastPage = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0)) - rows;
    return index < lastPage ? index : lastPage;
}

TEST_F(NmeaPortLog, HundredFiftyLinesLeave101EntriesWithTheNewestLastAndInView) {
    const std::vector<std::string> lines = numberedLines(150);
    feed(port, recorder, lines);
    ASSERT_EQ(log.count(), 101);
    EXPECT_EQ(log.entry(0), logged(lines[49]));
    EXPECT_EQ(log.entry(100), logged(lines[149]));
    // The last insert scrolled to the count it read (101) minus 5; the list may stop short of
    // that when its last page is full.
    EXPECT_EQ(log.topIndex(), shownTop(log.list(), 96));
}

// A burst while this thread is busy for 2 s: the handler never waits for the list box, and
// once the messages are served the list holds the newest 101 lines in order, scrolled by the
// rule from the count the last line read, 101.
TEST_F(NmeaPortLog, BurstOfAThousandLinesWhileBusyLeavesTheNewest101InOrder) {
    const std::vector<std::string> lines = numberedLines(1000);
    bool throughWhileBusy = false;
    const std::vector<int> results = feed(port, recorder, lines, 2000, &throughWhileBusy);
    EXPECT_TRUE(throughWhileBusy) << "the handler waited for the busy user-interface thread";
    EXPECT_EQ(results, std::vector<int>(1000, 1));
    EXPECT_EQ(port.linesLogged(), 1000);
    ASSERT_EQ(log.count(), 101);
    for (int i = 0; i < 101; ++i) EXPECT_EQ(log.entry(i), logged(lines[899 + i])) << i;
    EXPECT_EQ(log.topIndex(), shownTop(log.list(), 96));
}

// Every LB_INSERTSTRING the list box receives, in order, as 8-bit text (the tests log ASCII),
// and how often its redraw is turned back on: once for each apply of a batch.
class ListRecorder {
public:
    explicit ListRecorder(HWND list) : list_(list) {
        SetPropW(list_, kSelf, this);
        previous_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(list_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&procedure)));
    }
    ~ListRecorder() {
        SetWindowLongPtrW(list_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
        RemovePropW(list_, kSelf);
    }
    std::vector<std::string> inserted;
    int redrawsOn = 0;

private:
    static constexpr const wchar_t* kSelf = L"OrbiskListRecorder";
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = static_cast<ListRecorder*>(GetPropW(window, kSelf));
        if (message == LB_INSERTSTRING && lParam) {
            std::string text;
            for (const wchar_t* c = reinterpret_cast<const wchar_t*>(lParam); *c; ++c)
                text.push_back(static_cast<char>(*c));
            self->inserted.push_back(text);
        }
        if (message == WM_SETREDRAW && wParam) ++self->redrawsOn;
        return CallWindowProcW(self->previous_, window, message, wParam, lParam);
    }
    HWND list_;
    WNDPROC previous_ = nullptr;
};

struct Streamed {
    bool ended;
    DWORD elapsedMs;
};

// Runs `lines` through onLine on a reader thread, `perPause` lines then a Sleep of `pauseMs`,
// while this thread serves its messages until every line has been applied.
Streamed stream(NmeaPort& port, const std::vector<std::string>& lines, int perPause,
                DWORD pauseMs) {
    std::atomic<bool> finished{false};
    const DWORD start = GetTickCount();
    std::thread reader([&] {
        for (size_t i = 0; i < lines.size(); ++i) {
            port.onLine(lines[i].c_str(), static_cast<int>(lines[i].size()));
            if ((i + 1) % static_cast<size_t>(perPause) == 0) Sleep(pauseMs);
        }
        finished = true;
    });
    const bool ended = winui::pumpDroppingQuit([&] { return finished.load() && !port.logPending(); });
    reader.join();
    return {ended, GetTickCount() - start};
}

// 256000 bit/s, the fastest rate the program offers, carries about 430 sentences a second.
// Such a stream is applied about once a second, one repaint for each, and still every line
// reaches the list box in order; the list ends as line-by-line logging leaves it.
TEST_F(NmeaPortLog, EveryLineOfTheFastestStreamReachesTheListOnceASecond) {
    ListRecorder recorded(log.list());
    const std::vector<std::string> lines = numberedLines(1290);
    const Streamed run = stream(port, lines, 3, 7);  // 3 lines every 7 ms: 430 a second
    ASSERT_TRUE(run.ended);
    ASSERT_EQ(recorded.inserted.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(recorded.inserted[i], logged(lines[i])) << i;
    // The first line after a quiet spell at once, then at most one apply a second.
    EXPECT_LE(recorded.redrawsOn, static_cast<int>(run.elapsedMs / 1000) + 2)
        << "in " << run.elapsedMs << " ms";
    ASSERT_EQ(log.count(), 101);
    EXPECT_EQ(log.entry(0), logged(lines[1189]));
    EXPECT_EQ(log.entry(100), logged(lines[1289]));
    EXPECT_EQ(log.topIndex(), shownTop(log.list(), 96));
}

// A stream of well over a thousand lines a second, more than the hand-over holds in the second
// the port may wait between two applies: once it is nearly full the port applies at once, so
// every line still reaches the list box (were it to wait the whole second, the oldest lines
// would be pushed out unseen).
TEST_F(NmeaPortLog, EveryLineOfAStreamFasterThanTheHandOverHoldsReachesTheList) {
    ListRecorder recorded(log.list());
    const std::vector<std::string> lines = numberedLines(4000);
    const Streamed run = stream(port, lines, 4, 1);
    ASSERT_TRUE(run.ended);
    ASSERT_EQ(recorded.inserted.size(), lines.size()) << "in " << run.elapsedMs << " ms";
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(recorded.inserted[i], logged(lines[i])) << i;
    ASSERT_EQ(log.count(), 101);
    EXPECT_EQ(log.entry(0), logged(lines[3899]));
    EXPECT_EQ(log.entry(100), logged(lines[3999]));
    EXPECT_EQ(log.topIndex(), shownTop(log.list(), 96));
}

// Entries of others count: after 120 of them the next line trims the list back to 101 and
// scrolls by the count it read, 120, minus 5.
TEST_F(NmeaPortLog, ForeignEntriesAreTrimmedBackTo101ByTheNextLine) {
    for (int i = 0; i < 120; ++i) SendMessageA(log.list(), LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("GPS Open..."));
    feed(port, recorder, {kGsa});
    ASSERT_EQ(log.count(), 101);
    EXPECT_EQ(log.entry(99), "GPS Open...");
    EXPECT_EQ(log.entry(100), logged(kGsa));
    EXPECT_EQ(log.topIndex(), shownTop(log.list(), 115));
}

// Lines still on their way when the port closes were decoded before it: the close applies
// them, so an entry logged right after the close comes after them.
TEST_F(NmeaPortLog, CloseAppliesTheLinesStillOnTheirWay) {
    std::thread reader([&] {
        for (const std::string& line : {kGga, kGsa}) port.onLine(line.c_str(), static_cast<int>(line.size()));
    });
    reader.join();  // nothing served yet
    EXPECT_EQ(log.count(), 0);
    port.close();
    EXPECT_EQ(log.entries(), (std::vector<std::string>{logged(kGga), logged(kGsa)}));
    EXPECT_FALSE(port.logPending());
}

// A port deleted with lines on their way leaves nothing that a later message could reach.
TEST(NmeaPortLogLifetime, PortDeletedWithLinesOnTheirWayLeavesNothingBehind) {
    ui::LogList log;
    for (int round = 0; round < 20; ++round) {
        auto port = std::make_unique<NmeaPort>();
        port->logWindow = log.list();
        std::thread reader([&] {
            for (int i = 0; i < 50; ++i) port->onLine(kGsa.c_str(), static_cast<int>(kGsa.size()));
        });
        reader.join();
        port.reset();  // its destructor closes, which applies the 50
    }
    winui::pumpDroppingQuitFor(200);  // the sinks' queued messages meet no port
    EXPECT_EQ(log.count(), 101);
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

// The log as the setup panel holds it, on screen: a shown frame, a panel inside it, and the
// list of the log's style (bordered, both scroll bars, no selection) at the log's place.
class ShownLog {
public:
    ShownLog() {
        HINSTANCE instance = GetModuleHandle(nullptr);
        frame = CreateWindowEx(0, TEXT("STATIC"), TEXT("shown log test"),
                               WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 260, 340, nullptr, nullptr,
                               instance, nullptr);
        panel = CreateWindowEx(0, TEXT("STATIC"), nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 240, 300,
                               frame, nullptr, instance, nullptr);
        list = CreateWindowEx(0, TEXT("listbox"), nullptr, 0x50B14000u, 10, 190, 220, 100, panel,
                              nullptr, instance, nullptr);
        UpdateWindow(frame);
    }
    ~ShownLog() { DestroyWindow(frame); }
    ShownLog(const ShownLog&) = delete;
    ShownLog& operator=(const ShownLog&) = delete;

    // The list's pixels as they are on screen, its frame and bars included.
    std::vector<std::uint32_t> pixels() const {
        RECT bounds = {};
        GetWindowRect(list, &bounds);
        HDC screen = GetWindowDC(list);
        winui::DibSection copy(screen, bounds.right - bounds.left, bounds.bottom - bounds.top);
        copy.copyFrom(screen, 0, 0);
        ReleaseDC(list, screen);
        const std::uint32_t* bits = copy.bits();
        std::vector<std::uint32_t> values;
        for (int i = 0; bits && i < copy.width() * copy.height(); ++i)
            values.push_back(bits[i] & 0xFFFFFF);
        return values;
    }
    // The same after the list, frame and all, has been painted afresh.
    std::vector<std::uint32_t> repainted() const {
        RedrawWindow(list, nullptr, nullptr,
                     RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        return pixels();
    }

    HWND frame = nullptr, panel = nullptr, list = nullptr;
};

std::size_t differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

// A batch that changes nothing in the list's scroll bar leaves the bar as it is on screen;
// one that does repaints it. Either way the list on screen, bars included, is what a full
// repaint draws: while it grows (no bar, a bar appearing, its thumb shrinking), full and kept
// at its newest line, and when a batch brings it back from where the user scrolled it.
TEST(NmeaPortShownLog, ListOnScreenIsWhatAFullRepaintDrawsBatchAfterBatch) {
    ShownLog shown;
    ASSERT_NE(shown.list, nullptr);
    NmeaPort port;
    Recorder recorder;
    recorder.port = &port;
    port.logWindow = shown.list;
    const std::vector<std::string> lines = numberedLines(200);
    std::size_t next = 0;
    struct Step {
        const char* what;
        std::size_t lines;
        bool userScrollsToTheTopFirst;
    };
    const Step steps[] = {{"three lines: no bar", 3, false},    {"a bar appears", 10, false},
                          {"its thumb shrinks", 40, false},     {"the list fills", 60, false},
                          {"full, at its newest", 5, false},    {"and again", 5, false},
                          {"back from the top", 5, true},       {"full, at its newest", 5, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.userScrollsToTheTopFirst) {
            SendMessage(shown.list, WM_VSCROLL, SB_TOP, 0);
            UpdateWindow(shown.list);
        }
        feed(port, recorder, {lines.begin() + next, lines.begin() + next + step.lines});
        next += step.lines;
        UpdateWindow(shown.list);
        EXPECT_EQ(GetWindowLong(shown.panel, GWL_STYLE), static_cast<LONG>(WS_CHILD | WS_VISIBLE));
        const std::vector<std::uint32_t> onScreen = shown.pixels();
        ASSERT_FALSE(onScreen.empty());
        EXPECT_EQ(differing(onScreen, shown.repainted()), 0u);
    }
    EXPECT_EQ(SendMessage(shown.list, LB_GETCOUNT, 0, 0), 101);
}

// Whatever the memory held before, a new port's fix reads all zero, field by field.
TEST(NmeaPortFresh, FixStartsAllZero) {
    alignas(NmeaPort) static unsigned char memory[sizeof(NmeaPort)];
    std::memset(memory, 0xAB, sizeof memory);
    NmeaPort* port = new (memory) NmeaPort;
    const GpsFix& f = port->fix;
    const double reals[] = {f.latitudeRaw, f.longitudeRaw, f.latDeg, f.latMin, f.latSec, f.lonDeg,
                            f.lonMin, f.lonSec, f.speedKnots, f.altitude, f.hdop, f.pdop};
    for (double value : reals) EXPECT_EQ(value, 0.0);
    const WORD times[] = {f.utc.wYear, f.utc.wMonth, f.utc.wDayOfWeek, f.utc.wDay,
                          f.utc.wHour, f.utc.wMinute, f.utc.wSecond, f.utc.wMilliseconds};
    for (WORD value : times) EXPECT_EQ(value, 0);
    for (char value : {f.status, f.latHemisphere, f.lonHemisphere, f.fixMode}) EXPECT_EQ(value, 0);
    EXPECT_EQ(f.course, 0);
    EXPECT_EQ(f.satellitesInView, 0);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(f.usedPrn[i], 0) << i;
        const SatelliteInView& s = f.satellites[i];
        EXPECT_EQ(s.prn | s.elevation | s.azimuth | s.snr, 0) << i;
    }
    port->~NmeaPort();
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
