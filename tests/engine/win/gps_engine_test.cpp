// The engine under Wine: real listener windows on this (UI) thread, real NMEA ports on the test
// bed's COM ports fed by the receiver simulator, and the reader thread's fixes relayed to the
// windows by this thread's message loop.
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/variant.h"
#include "engine/gps_engine.h"
#include "engine/tm2_projector.h"
#include "nmea/nmea_decoder.h"
#include "serial/announce_rule.h"
#include "serial/nmea_port.h"
#include "tests/nmea/sentence_fixtures.h"
#include "tests/support/captures.h"
#include "tests/support/port_names.h"
#include "tests/support/win/sim_control.h"
#include "tests/support/win/process_memory.h"
#include "tests/support/win/win_ui.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Message pumping and process figures

using winui::pumpDroppingQuit;
using winui::pumpDroppingQuitFor;
using winui::threadsInProcess;

// Without serving anything, waits until the reader has taken `fixes` more fixes into the track
// log: their notice then waits in this thread's queue.
bool waitForUnservedFixes(const GpsEngine& engine, int fixes, DWORD timeoutMs = 10000) {
    const DWORD start = GetTickCount();
    const std::int32_t before = engine.trackCount;
    while (engine.trackCount < before + fixes) {
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(1);
    }
    return true;
}

struct ProcessFigures {
    SIZE_T privateBytes;  // committed private memory, summed over the address space
    SIZE_T workingSet;
    int threads;
};

ProcessFigures processFigures() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return {winui::committedPrivateBytes(), counters.WorkingSetSize, threadsInProcess()};
}

long kib(SIZE_T bytes) { return static_cast<long>(bytes / 1024); }

// ---------------------------------------------------------------------------------------------
// Ports and sentences

constexpr const char* kPort = "COM3";

using testports::portNameOf;

const std::basic_string<PortNameChar> kPortName = portNameOf("COM3:");

struct Grid {
    std::int32_t easting;
    std::int32_t northing;
};

Grid project(const GpsFix& fix) {
    Tm2Projector p;
    p.latDeg = fix.latDeg;
    p.latMin = fix.latMin;
    p.latSec = fix.latSec;
    p.lonDeg = fix.lonDeg;
    p.lonMin = fix.lonMin;
    p.lonSec = fix.lonSec;
    p.toGrid();
    return {static_cast<std::int32_t>(p.easting), static_cast<std::int32_t>(p.northing)};
}

std::uint16_t kmh(double knots) { return static_cast<std::uint16_t>(knots * 1.86); }

// ---------------------------------------------------------------------------------------------
// Listener windows

struct Seen {
    PositionReport report;
    long sequence;         // order among everything the listeners saw
    bool fromOtherThread;  // the report came by a cross-thread send
    bool fixMatches;       // a ReportFix inside the grid is one of the positions in the track log
};

long theSequence = 0;

// A report of the reader's fixes, not of opening or closing.
bool fromTheReader(const PositionReport& report) {
    return report.state == ReportFix || report.state == ReportNoFix;
}

class Listener {
public:
    explicit Listener(GpsEngine* owner, bool keepReports = true)
        : engine(owner), keep(keepReports) {
        registerClass();
        seen.reserve(8192);
        // Children of one visible frame: under Wine without a window manager, destroying a
        // visible top-level window waits two seconds for the X server.
        window = CreateWindowEx(0, kClass, TEXT("engine listener"), WS_CHILD | WS_VISIBLE, 0, 0,
                                200, 120, frame(), nullptr, GetModuleHandle(nullptr), this);
    }
    ~Listener() {
        if (window) DestroyWindow(window);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int count(std::uint8_t state) const {
        int n = 0;
        for (const Seen& s : seen) n += s.report.state == state;
        return n;
    }

    GpsEngine* engine;
    HWND window = nullptr;
    bool keep;
    bool repaint = false;
    std::vector<Seen> seen;
    long updates = 0;
    long fixes = 0;
    long mismatches = 0;
    long paints = 0;
    std::uint8_t lastState = 0xFF;
    // Updates that came after a closed report and before the next opened one.
    long afterClosed = 0;
    // Runs after the report is recorded, inside the handler.
    std::function<void(Listener&, const PositionReport&)> then;

private:
    static constexpr const TCHAR* kClass = TEXT("OrbiskEngineTestListener");

    static HWND frame() {
        static HWND window = CreateWindowEx(0, TEXT("STATIC"), TEXT("engine tests"),
                                            WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 240, 160,
                                            nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
        return window;
    }

    static void registerClass() {
        static bool done = false;
        if (done) return;
        WNDCLASS wc = {};
        wc.lpfnWndProc = &Listener::procedure;
        wc.hInstance = GetModuleHandle(nullptr);
        wc.lpszClassName = kClass;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClass(&wc);
        done = true;
    }

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCT*>(lParam);
            SetWindowLongPtr(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<Listener*>(GetWindowLongPtr(window, GWLP_USERDATA));
        if (self && message == WM_GPS_UPDATE) {
            self->onUpdate(*reinterpret_cast<const PositionReport*>(lParam));
            return 0;
        }
        if (self && message == WM_PAINT) {
            self->onPaint(window);
            return 0;
        }
        return DefWindowProc(window, message, wParam, lParam);
    }

    void onUpdate(const PositionReport& report) {
        ++updates;
        // A late fix report served after the closed one would read "closed" as well (the report
        // is shared), so any update between a closed and the next opened one counts.
        if (lastState == ReportClosed && report.state != ReportOpened) ++afterClosed;
        lastState = report.state;
        bool matches = true;
        if (report.state == ReportFix) ++fixes;
        if (report.state == ReportFix && report.easting > 0 && report.northing > 0) {
            // Every accepted fix went into the track log before anyone was told of it.
            matches = false;
            for (std::int32_t i = engine ? engine->trackCount : 0; i-- > 0 && !matches;) {
                const TrackPoint& point = engine->track[i];
                matches = point.easting == report.easting && point.northing == report.northing &&
                          point.speedKmh == report.speedKmh;
            }
            if (!matches) ++mismatches;
        }
        if (keep) seen.push_back({report, ++theSequence, InSendMessage() != FALSE, matches});
        if (repaint) {
            InvalidateRect(window, nullptr, FALSE);
            UpdateWindow(window);
        }
        if (then) then(*this, report);
    }

    void onPaint(HWND window) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT client;
        GetClientRect(window, &client);
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(paints % 2 ? GRAY_BRUSH : WHITE_BRUSH)));
        char text[64];
        const int n = std::snprintf(text, sizeof text, "%ld updates", updates);
        TextOutA(dc, 4, 4, text, n);
        EndPaint(window, &ps);
        ++paints;
    }
};

// ---------------------------------------------------------------------------------------------
// What a replayed capture must produce: the announcements of a port whose fix callback was
// installed before line `firstAnnounced`, turned into reports by the rules of the engine.

struct Expected {
    std::uint8_t state;
    std::int32_t easting;
    std::int32_t northing;
    std::uint16_t speedKmh;
    bool addsPoint = false;  // an accepted fix inside the grid: not part of what is told
};

bool operator==(const Expected& a, const Expected& b) {
    return a.state == b.state && a.easting == b.easting && a.northing == b.northing &&
           a.speedKmh == b.speedKmh;
}

// The capture's sentences as the serial reader hands them over: each up to and including its
// first line end, every other piece dropped.
std::vector<std::string> readerLines(const std::string& capture) {
    std::vector<std::string> out;
    for (const std::string& raw : captures::readLines(capture)) {
        if (raw.empty() || raw[0] != '$') continue;
        const std::size_t end = raw.find_first_of("\r\n");
        out.push_back(end == std::string::npos ? raw : raw.substr(0, end + 1));
    }
    return out;
}

std::vector<Expected> expectedReports(const std::vector<std::string>& lines,
                                      std::size_t firstAnnounced, std::size_t count) {
    NmeaDecoder decoder;
    GpsFix fix{};
    std::vector<Expected> out;
    // Every announcement is told; the speed gate leaves the report as it was.
    Expected last{ReportFix, 0, 0, 0};
    for (std::size_t i = 0; out.size() < count && i < lines.size() * 8; ++i) {
        const std::string& line = lines[i % lines.size()];
        if (decoder.decode(line.c_str(), static_cast<int>(line.size()), &fix) == 0) continue;
        if (!takeAnnouncement(decoder, i >= firstAnnounced)) continue;
        last.addsPoint = false;
        if (fix.speedKnots >= 0 && fix.speedKnots <= 108) {
            if (fix.status != 'A') {
                last.state = ReportNoFix;
            } else {
                const Grid grid = project(fix);
                last = {ReportFix, grid.easting, grid.northing, kmh(fix.speedKnots),
                        grid.easting > 0 && grid.northing > 0};
            }
        }
        out.push_back(last);
    }
    return out;
}

// True when `got` appears in `all` in order. Fixes that came faster than the listeners were
// told are folded into the newest, so some of `all` may be missing between them.
bool inOrderWithin(const std::vector<Expected>& got, const std::vector<Expected>& all) {
    std::size_t at = 0;
    for (const Expected& e : got) {
        while (at < all.size() && !(all[at] == e)) ++at;
        if (at == all.size()) return false;
        ++at;
    }
    return true;
}

// True when the reports are among what the port says from some line on where the callback
// came in, in order.
bool matchesCapture(const std::vector<Expected>& got, const std::vector<std::string>& lines) {
    for (std::size_t first = 0; first < lines.size(); ++first)
        if (inOrderWithin(got, expectedReports(lines, first, got.size() * 4 + 8))) return true;
    return false;
}

// True when the track log holds exactly the accepted fixes the port gives from some line on:
// every fix reaches the engine, whether or not a listener was told of it.
bool trackMatchesCapture(const GpsEngine& engine, const std::vector<std::string>& lines) {
    std::vector<Expected> points;
    for (std::int32_t i = 0; i < engine.trackCount; ++i)
        points.push_back({ReportFix, engine.track[i].easting, engine.track[i].northing,
                          engine.track[i].speedKmh});
    for (std::size_t first = 0; first < lines.size(); ++first) {
        std::vector<Expected> accepted;
        for (const Expected& e : expectedReports(lines, first, points.size() * 4 + 8))
            if (e.addsPoint && accepted.size() < points.size()) accepted.push_back(e);
        if (accepted == points) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Fixtures

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { engine = std::make_unique<GpsEngine>(); }
    void TearDown() override {
        if (engine && engine->port()) engine->close();
    }
    std::unique_ptr<GpsEngine> engine;
};

class BedEngineTest : public EngineTest {
protected:
    void SetUp() override {
        SKIP_WITHOUT_BED();
        ASSERT_TRUE(SimControl::reset());
        EngineTest::SetUp();
    }
    static bool port(const std::string& settings) {
        return SimControl::commandOk(std::string("port ") + kPort + " " + settings);
    }
    static std::string capturePath(const std::string& name) { return captures::folder() + "/" + name; }
};

// ---------------------------------------------------------------------------------------------
// Without a port

TEST_F(EngineTest, NewEngineHoldsNothingAndIsOneAllocationOfAboutAMegabyte) {
    EXPECT_EQ(engine->port(), nullptr);
    EXPECT_EQ(engine->isOpen(), 0);
    EXPECT_EQ(engine->currentFix(), nullptr);
    EXPECT_EQ(engine->trackCount, 0);
    EXPECT_EQ(engine->listenerCount, 0);
    for (HWND h : engine->listeners) EXPECT_EQ(h, nullptr);
    const PositionReport zero{};
    EXPECT_EQ(std::memcmp(&engine->report, &zero, sizeof zero), 0);
    EXPECT_GT(sizeof(GpsEngine), 1000000u);
    EXPECT_LT(sizeof(GpsEngine), 1100000u);
}

TEST_F(EngineTest, CloseWithoutAPortSendsNothingAndKeepsTheRegistry) {
    Listener a(engine.get());
    ASSERT_EQ(engine->addListener(a.window), 1);
    engine->close();
    pumpDroppingQuitFor(50);
    EXPECT_EQ(a.updates, 0);
    EXPECT_EQ(engine->listenerCount, 1);
}

TEST_F(EngineTest, RegistryTakesTenDistinctWindowsAndKeepsOrderOnRemoval) {
    std::vector<std::unique_ptr<Listener>> windows;
    for (int i = 0; i < 11; ++i) windows.push_back(std::make_unique<Listener>(engine.get()));
    EXPECT_EQ(engine->addListener(nullptr), 0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(engine->addListener(windows[i]->window), 1) << i;
    EXPECT_EQ(engine->addListener(windows[10]->window), 0);  // the eleventh
    EXPECT_EQ(engine->addListener(windows[3]->window), 0);   // full anyway, and a duplicate
    EXPECT_EQ(engine->listenerCount, 10);

    EXPECT_EQ(engine->removeListener(windows[10]->window), 0);  // never registered
    for (int i = 3; i < 10; ++i) EXPECT_EQ(engine->removeListener(windows[i]->window), 1);
    // Three left; take out the second.
    EXPECT_EQ(engine->removeListener(windows[1]->window), 1);
    EXPECT_EQ(engine->listenerCount, 2);
    EXPECT_EQ(engine->listeners[0], windows[0]->window);
    EXPECT_EQ(engine->listeners[1], windows[2]->window);
    for (int i = 2; i < kMaxListeners; ++i) EXPECT_EQ(engine->listeners[i], nullptr);
    EXPECT_EQ(engine->addListener(windows[0]->window), 0);  // duplicate
    EXPECT_EQ(engine->removeListener(windows[1]->window), 0);

    EXPECT_EQ(engine->removeListener(windows[0]->window), 1);
    EXPECT_EQ(engine->removeListener(windows[2]->window), 1);
    EXPECT_EQ(engine->removeListener(windows[2]->window), 0);  // empty
}

// ---------------------------------------------------------------------------------------------
// Opening and closing on the bed

TEST_F(BedEngineTest, FailedOpenHoldsNoPortSendsNothingAndTriesAgainNextTime) {
    ASSERT_TRUE(port("absent"));
    Listener a(engine.get());
    engine->addListener(a.window);
    EXPECT_EQ(engine->open(kPortName.c_str(), 4800, 77), -1);
    EXPECT_EQ(engine->port(), nullptr);
    EXPECT_EQ(engine->isOpen(), 0);
    EXPECT_EQ(engine->currentFix(), nullptr);
    EXPECT_EQ(engine->report.referenceHeading, 77);
    EXPECT_EQ(engine->open(kPortName.c_str(), 4800, 0), -1);
    pumpDroppingQuitFor(50);
    EXPECT_EQ(a.updates, 0);

    // The next open starts from a fresh port object and succeeds once the device is there.
    ASSERT_TRUE(port("silent"));
    ASSERT_EQ(engine->open(kPortName.c_str(), 4800, 0), 1);
    ASSERT_NE(engine->port(), nullptr);
    EXPECT_EQ(engine->isOpen(), 1);
    EXPECT_EQ(engine->currentFix(), &engine->port()->fix);
    EXPECT_EQ(engine->port()->fix.status, 0);
    EXPECT_EQ(engine->port()->baudRate, 4800);
    ASSERT_EQ(a.seen.size(), 1u);
    EXPECT_EQ(a.seen[0].report.state, ReportOpened);
    EXPECT_FALSE(a.seen[0].fromOtherThread);

    // Opening again while open changes nothing and sends nothing.
    NmeaPort* held = engine->port();
    EXPECT_EQ(engine->open(kPortName.c_str(), 9600, 5), 0);
    EXPECT_EQ(engine->port(), held);
    EXPECT_EQ(engine->report.referenceHeading, 0);
    EXPECT_EQ(a.seen.size(), 1u);
}

TEST_F(BedEngineTest, CloseTellsTheListenersAndEmptiesTheRegistry) {
    ASSERT_TRUE(port("silent"));
    Listener a(engine.get()), b(engine.get());
    engine->addListener(a.window);
    engine->addListener(b.window);
    engine->report.easting = 301234;  // as a previous fix would have left it
    engine->report.northing = 2771234;
    ASSERT_EQ(engine->open(kPortName.c_str(), 4800, 0), 1);
    engine->close();
    for (Listener* l : {&a, &b}) {
        ASSERT_EQ(l->seen.size(), 2u);
        EXPECT_EQ(l->seen[0].report.state, ReportOpened);
        EXPECT_EQ(l->seen[1].report.state, ReportClosed);
        EXPECT_EQ(l->seen[1].report.prevEasting, 301234);
        EXPECT_EQ(l->seen[1].report.prevNorthing, 2771234);
    }
    EXPECT_LT(a.seen[1].sequence, b.seen[1].sequence);  // registry order
    EXPECT_EQ(engine->port(), nullptr);
    EXPECT_EQ(engine->isOpen(), 0);
    EXPECT_EQ(engine->listenerCount, 0);
    for (HWND h : engine->listeners) EXPECT_EQ(h, nullptr);

    // Windows registered before the close hear nothing until they register again.
    ASSERT_EQ(engine->open(kPortName.c_str(), 4800, 0), 1);
    EXPECT_EQ(a.seen.size(), 2u);
    EXPECT_EQ(engine->addListener(a.window), 1);
    engine->close();
    EXPECT_EQ(a.seen.size(), 3u);
    EXPECT_EQ(a.seen.back().report.state, ReportClosed);
    EXPECT_EQ(b.seen.size(), 2u);
}

TEST_F(BedEngineTest, ListenerThatReopensOrClosesOnTheClosedReportChangesNothing) {
    ASSERT_TRUE(port("silent"));
    Listener a(engine.get());
    engine->addListener(a.window);
    std::int32_t reopened = 99;
    a.then = [&](Listener&, const PositionReport& report) {
        if (report.state != ReportClosed) return;
        reopened = engine->open(kPortName.c_str(), 4800, 0);  // the port is still open here
        engine->close();                                        // already closing
    };
    ASSERT_EQ(engine->open(kPortName.c_str(), 4800, 0), 1);
    engine->close();
    EXPECT_EQ(reopened, 0);
    EXPECT_EQ(engine->port(), nullptr);
    EXPECT_EQ(a.count(ReportClosed), 1);
    // And the engine opens normally afterwards.
    a.then = nullptr;
    ASSERT_EQ(engine->open(kPortName.c_str(), 4800, 0), 1);
    engine->close();
}

// A window for the port to log into. Every message it gets while `onMessage` is set calls it
// first, and all of them get the default procedure.
class LogWindow {
public:
    LogWindow() {
        static ATOM registered = [] {
            WNDCLASS wc = {};
            wc.lpfnWndProc = &LogWindow::procedure;
            wc.hInstance = GetModuleHandle(nullptr);
            wc.lpszClassName = TEXT("OrbiskEngineTestLog");
            return RegisterClass(&wc);
        }();
        (void)registered;
        window = CreateWindowEx(0, TEXT("OrbiskEngineTestLog"), TEXT(""), WS_POPUP, 0, 0, 1, 1,
                                nullptr, nullptr, GetModuleHandle(nullptr), this);
    }
    ~LogWindow() { DestroyWindow(window); }
    LogWindow(const LogWindow&) = delete;
    LogWindow& operator=(const LogWindow&) = delete;

    HWND window = nullptr;
    std::function<void()> onMessage;

private:
    static LRESULT CALLBACK procedure(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE)
            SetWindowLongPtr(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(
                                                   reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams));
        auto* self = reinterpret_cast<LogWindow*>(GetWindowLongPtr(w, GWLP_USERDATA));
        if (self && self->onMessage) self->onMessage();
        return DefWindowProc(w, message, wParam, lParam);
    }
};

// Closing the port hands the lines it decoded but did not log yet to its log window, after
// the engine has let go of the port. A handler run there that opens again is inside the
// close: the open fails (-1), and the close still ends with no port held.
TEST_F(BedEngineTest, AnOpenFromAHandlerRunInsideThePortsCloseFails) {
    ASSERT_TRUE(port("scenario rate=115200 fast"));
    LogWindow log;
    ASSERT_EQ(engine->open(kPortName.c_str(), 115200, 0), 1);
    engine->port()->logWindow = log.window;
    ASSERT_TRUE(pumpDroppingQuit([&] { return engine->report.state == ReportFix; }));
    // Nothing served meanwhile: the lines that come in stay waiting for the log.
    Sleep(300);
    int calls = 0;
    std::int32_t result = 99;
    log.onMessage = [&] {
        if (calls++ == 0) result = engine->open(kPortName.c_str(), 115200, 0);
    };
    engine->close();
    log.onMessage = nullptr;
    EXPECT_GE(calls, 1);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(engine->port(), nullptr);
    EXPECT_EQ(engine->isOpen(), 0);
    // And the engine opens normally afterwards.
    ASSERT_EQ(engine->open(kPortName.c_str(), 115200, 0), 1);
    engine->close();
}

// The frames close the engine before they delete it; one deleted with its port still open,
// while fixes stream in, lets the port and the reader thread go all the same, and tells nobody.
TEST_F(BedEngineTest, DeletingAnEngineWithItsPortOpenLetsThePortAndItsThreadGo) {
    ASSERT_TRUE(port("scenario rate=115200 fast"));
    // One connection first, so that whatever threads the system keeps after the first use of a
    // serial port are there before counting.
    ASSERT_EQ(engine->open(kPortName.c_str(), 115200, 0), 1);
    engine->close();
    pumpDroppingQuitFor(200);
    const int threadsBefore = threadsInProcess();

    Listener a(nullptr);
    ASSERT_EQ(engine->addListener(a.window), 1);
    ASSERT_EQ(engine->open(kPortName.c_str(), 115200, 0), 1);
    ASSERT_TRUE(pumpDroppingQuit([&] { return a.fixes >= 2; }));
    engine.reset();

    EXPECT_TRUE(pumpDroppingQuit([&] { return threadsInProcess() <= threadsBefore; }, 5000))
        << threadsInProcess() << " threads, " << threadsBefore << " before the open";
    EXPECT_TRUE(pumpDroppingQuit([&] { return SimControl::status(kPort, "open") == "0"; }, 5000));
    const long updates = a.updates;
    pumpDroppingQuitFor(300);
    EXPECT_EQ(a.updates, updates);
}

// ---------------------------------------------------------------------------------------------
// Real recorded receiver output

struct Replay {
    std::vector<Expected> fixes;  // every ReportFix and ReportNoFix received, in order
    std::vector<Seen> all;
};

// Replays the capture on the bed port at 38400 bit/s, as fast as the line takes it, until the
// listener has `reports` fix or no-fix reports, then closes.
Replay replayCapture(GpsEngine& engine, const std::string& capture, std::size_t reports) {
    Replay r;
    Listener a(&engine);
    engine.addListener(a.window);
    const std::string settings = "port " + std::string(kPort) + " replay:" + captures::folder() + "/" +
                                 capture + " rate=38400 fast";
    if (!SimControl::commandOk(settings)) return r;
    EXPECT_EQ(engine.open(kPortName.c_str(), 38400, 0), 1);
    const bool enough = pumpDroppingQuit([&] {
        return a.seen.size() >= reports + 1;  // the opened report comes first
    });
    EXPECT_TRUE(enough) << capture << ": only " << a.seen.size() << " reports";
    engine.close();
    EXPECT_TRUE(trackMatchesCapture(engine, readerLines(capture)))
        << capture << ": the track log is not the capture's accepted fixes";
    for (const Seen& s : a.seen)
        if (s.report.state == ReportFix || s.report.state == ReportNoFix) {
            if (r.fixes.size() < reports)
                r.fixes.push_back({s.report.state, s.report.easting, s.report.northing, s.report.speedKmh});
        }
    r.all = a.seen;
    EXPECT_EQ(a.mismatches, 0) << "reports that disagree with the port's fix";
    return r;
}

TEST_F(BedEngineTest, ReplayedCaptureGivesTheProjectedPositionsAndSpeeds) {
    SKIP_WITHOUT_CAPTURES();
    const std::string capture = "bu353s4.log";  // 37.8S 175.3E: far away, but a positive grid position
    const std::vector<std::string> lines = readerLines(capture);
    ASSERT_FALSE(lines.empty());
    const Replay r = replayCapture(*engine, capture, 40);
    ASSERT_EQ(r.fixes.size(), 40u);
    EXPECT_TRUE(matchesCapture(r.fixes, lines)) << "the reports are not the capture's positions";

    ASSERT_GE(r.all.size(), 42u);
    EXPECT_EQ(r.all.front().report.state, ReportOpened);
    EXPECT_FALSE(r.all.front().fromOtherThread);
    EXPECT_EQ(r.all.back().report.state, ReportClosed);
    EXPECT_FALSE(r.all.back().fromOtherThread);
    const Seen* firstFix = nullptr;
    for (std::size_t i = 1; i + 1 < r.all.size(); ++i) {
        const Seen& s = r.all[i];
        // Pocket PC also announces sentences before the first RMC, which give no-fix reports.
        EXPECT_TRUE(s.report.state == ReportFix || (kPocketPc && s.report.state == ReportNoFix)) << i;
        // Told on this thread: the reader never sends to a window.
        EXPECT_FALSE(s.fromOtherThread) << i;
        EXPECT_TRUE(s.fixMatches) << i;
        if (!firstFix && s.report.state == ReportFix) firstFix = &s;
    }
    // Worked out from the capture's first RMC ($GPRMC,030719.000,A,3747.0873,S,17518.8938,E,
    // 0.69,...): the receiver hardly moves, so every report is near it.
    ASSERT_NE(firstFix, nullptr);
    EXPECT_NEAR(firstFix->report.easting, 5143999, 100);
    EXPECT_NEAR(firstFix->report.northing, 5893665, 100);
    EXPECT_EQ(firstFix->report.fixTime.wYear, 2014);
    EXPECT_EQ(firstFix->report.fixTime.wMonth, 12);
    EXPECT_EQ(firstFix->report.fixTime.wDay, 31);

    // Every accepted fix added a point, told or folded into a later one.
    std::int32_t sent = 0;
    for (const Seen& s : r.all) sent += s.report.state == ReportFix;
    const std::int32_t added = engine->trackCount;
    EXPECT_GE(added, sent);
    const PositionReport& lastSent = r.all[r.all.size() - 2].report;
    const TrackPoint* point = nullptr;
    for (std::int32_t i = 0; i < added; ++i)
        if (engine->track[i].easting == lastSent.easting && engine->track[i].northing == lastSent.northing &&
            std::memcmp(&engine->track[i].fixTime, &lastSent.fixTime, sizeof lastSent.fixTime) == 0)
            point = &engine->track[i];
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->marker, 0x40);
    EXPECT_EQ(point->speedKmh, lastSent.speedKmh);
    // The closed report carries the last position as the previous one.
    EXPECT_EQ(r.all.back().report.prevEasting, engine->report.easting);
}

TEST_F(BedEngineTest, ReplayedNoFixCyclesSendNoFixReportsThatKeepThePosition) {
    SKIP_WITHOUT_CAPTURES();
    // Six cycles with RMC status V, then a 2-D and a 3-D fix (27.2S 153.05E).
    const std::string capture = "haicom-305N.log";
    const std::vector<std::string> lines = readerLines(capture);
    ASSERT_FALSE(lines.empty());
    const Replay r = replayCapture(*engine, capture, 90);
    ASSERT_EQ(r.fixes.size(), 90u);
    EXPECT_TRUE(matchesCapture(r.fixes, lines)) << "the reports are not the capture's";
    int noFix = 0;
    int fix = 0;
    for (std::size_t i = 0; i < r.fixes.size(); ++i) {
        if (r.fixes[i].state == ReportNoFix) {
            ++noFix;
            if (i > 0) {
                EXPECT_EQ(r.fixes[i].easting, r.fixes[i - 1].easting);
                EXPECT_EQ(r.fixes[i].speedKmh, r.fixes[i - 1].speedKmh);
            }
        } else {
            ++fix;
        }
    }
    EXPECT_GT(noFix, 0);
    EXPECT_GT(fix, 0);
}

TEST_F(BedEngineTest, ReplayedCaptureWestOfTheGridIsToldButAddsNoPoint) {
    SKIP_WITHOUT_CAPTURES();
    // 50N 104W: projected as if east, far west of 121E, so the easting is negative.
    const std::string capture = "gps-360.log";
    Listener a(engine.get());
    engine->addListener(a.window);
    ASSERT_TRUE(port("replay:" + capturePath(capture) + " rate=38400 fast"));
    ASSERT_EQ(engine->open(kPortName.c_str(), 38400, 0), 1);
    // The listeners hear of the receiver's valid fixes although the grid has no place for them.
    ASSERT_TRUE(pumpDroppingQuit([&] { return a.fixes >= 3; }));
    engine->close();
    ASSERT_GE(a.seen.size(), 5u);
    EXPECT_EQ(a.seen.front().report.state, ReportOpened);
    EXPECT_EQ(a.seen.back().report.state, ReportClosed);
    for (const Seen& s : a.seen)
        if (s.report.state == ReportFix) {
            EXPECT_LT(s.report.easting, -900000);
            EXPECT_GT(s.report.northing, 5700000);
            EXPECT_FALSE(s.fromOtherThread);
        }
    EXPECT_EQ(a.mismatches, 0);
    EXPECT_EQ(engine->report.prevEasting, engine->report.easting);  // copied by the close
    EXPECT_EQ(engine->trackCount, 0);
}

// ---------------------------------------------------------------------------------------------
// Sentences of our own

std::string rmc(const char* position, const char* knots, const char* course) {
    return framed(std::string("GPRMC,081500.000,A,") + position + "," + knots + "," + course +
                      ",170524,,",
                  "\r\n");
}

// The gates decide what the report and the track log take, not whether the listeners hear of
// the receiver: each announcement is told, one sentence at a time here, so none is folded.
TEST_F(BedEngineTest, FixesWestOfTheGridAndAboveTheSpeedGateAreToldAndKeepTheGates) {
    ASSERT_TRUE(port("silent"));
    Listener a(engine.get());
    engine->addListener(a.window);
    ASSERT_EQ(engine->open(kPortName.c_str(), 4800, 0), 1);
    const std::int32_t trackBefore = engine->trackCount;
    // A complete satellite cycle first: the Pocket PC port decodes RMC only after one.
    const std::string gsv =
        framed("GPGSV,1,1,04,04,40,083,46,05,17,308,41,09,07,344,39,12,39,201,44", "\r\n");
    ASSERT_TRUE(SimControl::feed(kPort, gsv));
    ASSERT_TRUE(pumpDroppingQuit([&] { return engine->currentFix()->satellitesInView == 4; }));
    pumpDroppingQuitFor(200);

    struct Step {
        const char* what;
        const char* position;
        const char* knots;
        const char* course;
        std::int32_t easting, northing;  // the report after the step
        std::uint16_t speedKmh, heading;
        std::int32_t pointsAdded;  // to the track log, since the start
    };
    const Step steps[] = {
        // 25N 118E, west of the grid: the report moves, no point is added.
        {"west of the grid", "2500.0000,N,11800.0000,E", "12.0", "45.0", -53751, 2769337, 22, 315, 0},
        // Inside, but above 108 knots: nothing in the report changes.
        {"108.1 knots", "2502.0000,N,12130.0000,E", "108.1", "45.0", -53751, 2769337, 22, 315, 0},
        {"130 knots", "2502.0000,N,12130.0000,E", "130.0", "45.0", -53751, 2769337, 22, 315, 0},
        // Inside at 11 km/h, course 90: heading 270, a point.
        {"inside", "2502.0000,N,12130.0000,E", "5.92", "90.0", 299615, 2769768, 11, 270, 1},
    };
    for (const Step& step : steps) {
        const long before = a.updates;
        ASSERT_TRUE(SimControl::feed(kPort, rmc(step.position, step.knots, step.course)));
        ASSERT_TRUE(pumpDroppingQuit([&] { return a.updates > before; })) << step.what;
        pumpDroppingQuitFor(150);
        const PositionReport& told = a.seen.back().report;
        EXPECT_EQ(told.state, ReportFix) << step.what;
        EXPECT_EQ(told.easting, step.easting) << step.what;
        EXPECT_EQ(told.northing, step.northing) << step.what;
        EXPECT_EQ(told.speedKmh, step.speedKmh) << step.what;
        EXPECT_EQ(told.heading, step.heading) << step.what;
        EXPECT_EQ(engine->trackCount - trackBefore, step.pointsAdded) << step.what;
    }
    // The fix before the last one, west of the grid, is its previous position.
    EXPECT_EQ(a.seen.back().report.prevEasting, -53751);
    EXPECT_EQ(a.seen.back().report.prevNorthing, 2769337);
    engine->close();

    const PositionReport& last = engine->report;
    EXPECT_EQ(last.prevEasting, 299615);  // copied by the close
    EXPECT_EQ(engine->track[trackBefore].easting, 299615);
    EXPECT_EQ(engine->track[trackBefore].northing, 2769768);
    EXPECT_EQ(last.headingChanged, 1);  // 270 against the initial heading 0
    EXPECT_EQ(last.referenceHeading, 270);
    EXPECT_EQ(last.fixTime.wHour, 8);
    EXPECT_EQ(last.fixTime.wMinute, 15);
    EXPECT_EQ(a.mismatches, 0);
}

// ---------------------------------------------------------------------------------------------
// The registry while the reader walks it (the simulator's own drive through Taipei)

class WalkTest : public BedEngineTest {
protected:
    void openScenario() {
        ASSERT_TRUE(port("scenario rate=115200 fast"));
        ASSERT_EQ(engine->open(kPortName.c_str(), 115200, 0), 1);
    }
    // Silences the receiver and serves what is still on its way, so that a close meets no
    // report half sent.
    void drain() {
        ASSERT_TRUE(port("silent"));
        pumpDroppingQuitFor(1500);
    }
};

TEST_F(WalkTest, WindowRemovedDuringTheWalkGetsNothingMoreAndNobodyIsSkipped) {
    Listener a(engine.get()), b(engine.get()), c(engine.get());
    for (Listener* l : {&a, &b, &c}) engine->addListener(l->window);
    long removedAt = 0;
    // B, handling a report of the reader's, takes out A, which is before it in the registry:
    // C, after it, must still get this same report.
    b.then = [&](Listener&, const PositionReport& report) {
        if (removedAt == 0 && fromTheReader(report)) {
            EXPECT_EQ(engine->removeListener(a.window), 1);
            removedAt = ++theSequence;
        }
    };
    openScenario();
    ASSERT_TRUE(pumpDroppingQuit([&] { return removedAt != 0 && c.seen.size() >= 12; }));
    drain();
    engine->close();
    for (const Seen& s : a.seen) EXPECT_LT(s.sequence, removedAt);
    // B and C heard the same reports, in registry order, from the first to the closed one.
    ASSERT_EQ(b.seen.size(), c.seen.size());
    for (std::size_t i = 0; i < b.seen.size(); ++i) {
        EXPECT_LT(b.seen[i].sequence, c.seen[i].sequence);
        EXPECT_EQ(b.seen[i].report.state, c.seen[i].report.state);
    }
    EXPECT_LT(a.seen.size(), b.seen.size());
}

TEST_F(WalkTest, ListenerThatRemovesItselfWhileToldOfAFixHearsNoMore) {
    Listener a(engine.get()), b(engine.get());
    engine->addListener(a.window);
    engine->addListener(b.window);
    long removedAt = 0;
    a.then = [&](Listener& self, const PositionReport& report) {
        if (removedAt == 0 && fromTheReader(report)) {
            EXPECT_EQ(engine->removeListener(self.window), 1);
            removedAt = ++theSequence;
        }
    };
    openScenario();
    ASSERT_TRUE(pumpDroppingQuit([&] { return removedAt != 0 && b.seen.size() >= 8; }));
    engine->close();
    for (const Seen& s : a.seen) EXPECT_LT(s.sequence, removedAt);
    EXPECT_GE(b.seen.size(), a.seen.size() + 5);
}

// The reader's fixes keep coming while this thread serves nothing; their notice waits in the
// queue. A window removed meanwhile hears nothing of them, while one still registered does.
TEST_F(WalkTest, RemovalWhileAFixNoticeWaitsInTheQueueLeavesTheWindowOutOfIt) {
    Listener a(engine.get()), b(engine.get());
    engine->addListener(a.window);
    engine->addListener(b.window);
    openScenario();
    ASSERT_TRUE(pumpDroppingQuit([&] { return a.fixes >= 3; }));
    ASSERT_TRUE(waitForUnservedFixes(*engine, 2));
    const std::size_t before = a.seen.size();
    const long bFixes = b.fixes;
    EXPECT_EQ(engine->removeListener(a.window), 1);
    EXPECT_EQ(a.seen.size(), before);
    ASSERT_TRUE(pumpDroppingQuit([&] { return b.fixes > bFixes; }));
    pumpDroppingQuitFor(300);
    EXPECT_EQ(a.seen.size(), before);
    engine->close();
    EXPECT_EQ(a.seen.size(), before);
}

// This thread is busy for 2 s and serves nothing: decoding goes on all the same, every fix
// reaches the engine's track log, and afterwards the listener is told of the newest one.
TEST_F(WalkTest, AUserInterfaceThreadBusyForTwoSecondsDoesNotStallDecoding) {
    Listener a(engine.get());
    engine->addListener(a.window);
    openScenario();
    ASSERT_TRUE(pumpDroppingQuit([&] { return a.fixes >= 3; }));
    const std::int32_t before = engine->trackCount;
    const long toldBefore = a.fixes;
    Sleep(2000);
    const std::int32_t during = engine->trackCount - before;
    // The scenario sends its cycles as fast as 115200 bit/s carries them, tens a second;
    // a reader waiting on this thread would have added one point at most.
    EXPECT_GE(during, 20) << "fixes stopped while the user-interface thread was busy";
    EXPECT_EQ(a.fixes, toldBefore);
    ASSERT_TRUE(port("silent"));
    ASSERT_TRUE(pumpDroppingQuit([&] { return a.fixes > toldBefore; }));
    pumpDroppingQuitFor(500);
    const std::int32_t points = engine->trackCount;
    ASSERT_GT(points, 0);
    const TrackPoint& newest = engine->track[points - 1];
    EXPECT_EQ(a.seen.back().report.easting, newest.easting);
    EXPECT_EQ(a.seen.back().report.northing, newest.northing);
    EXPECT_EQ(engine->report.easting, newest.easting);
    std::printf("busy 2 s: %d fixes reached the engine meanwhile\n", during);
    engine->close();
}

TEST_F(WalkTest, CloseFromInsideAListenerToldOfAFix) {
    Listener a(engine.get()), b(engine.get());
    engine->addListener(a.window);
    engine->addListener(b.window);
    bool closed = false;
    a.then = [&](Listener&, const PositionReport& report) {
        if (!closed && fromTheReader(report)) {
            closed = true;
            engine->close();
            EXPECT_EQ(engine->port(), nullptr);
        }
    };
    openScenario();
    ASSERT_TRUE(pumpDroppingQuit([&] { return closed; }));
    pumpDroppingQuitFor(300);
    EXPECT_EQ(engine->port(), nullptr);
    EXPECT_EQ(engine->listenerCount, 0);
    ASSERT_FALSE(a.seen.empty());
    EXPECT_EQ(a.seen.back().report.state, ReportClosed);
    ASSERT_FALSE(b.seen.empty());
    EXPECT_EQ(b.seen.back().report.state, ReportClosed);
}

// ---------------------------------------------------------------------------------------------
// Load

TEST_F(WalkTest, TwoHundredClosesWhileFixesStream) {
    ASSERT_TRUE(port("scenario rate=115200 fast"));
    Listener a(engine.get(), false);
    a.repaint = true;
    int closeInside = 0;
    a.then = [&](Listener&, const PositionReport& report) {
        if (closeInside > 0 && fromTheReader(report) && --closeInside == 0) engine->close();
    };
    const ProcessFigures start = processFigures();
    ProcessFigures afterFirst = start;
    int pendingCloses = 0;
    for (int cycle = 0; cycle < 200; ++cycle) {
        SCOPED_TRACE(cycle);
        // The close emptied the registry: register again, before the open, to hear it.
        ASSERT_EQ(engine->addListener(a.window), 1);
        ASSERT_EQ(engine->open(kPortName.c_str(), 115200, 0), 1);
        const long seenBefore = a.updates;
        switch (cycle % 3) {
            case 0:
                // Stop serving until fix notices wait in the queue, then close.
                ASSERT_TRUE(pumpDroppingQuit([&] { return a.updates >= seenBefore + 2; }));
                ASSERT_TRUE(waitForUnservedFixes(*engine, 1));
                ++pendingCloses;
                engine->close();
                break;
            case 1:
                // Close from the listener, while it is told of a fix.
                closeInside = 2;
                ASSERT_TRUE(pumpDroppingQuit([&] { return engine->port() == nullptr; }));
                break;
            case 2:
                // Close at whatever point the reader happens to be.
                ASSERT_TRUE(pumpDroppingQuit([&] { return a.updates >= seenBefore + 1; }));
                engine->close();
                break;
        }
        ASSERT_EQ(engine->port(), nullptr);
        ASSERT_EQ(engine->isOpen(), 0);
        ASSERT_EQ(engine->listenerCount, 0);
        // The closed report is the last one: no fix report half sent at the close comes after.
        ASSERT_EQ(a.lastState, ReportClosed);
        ASSERT_EQ(a.afterClosed, 0) << "case " << cycle % 3;
        if (cycle == 0) afterFirst = processFigures();
    }
    pumpDroppingQuitFor(200);
    const ProcessFigures end = processFigures();
    std::printf("close under load: %d closes while fix notices waited, %ld updates, %ld paints\n"
                "  private bytes %ld KiB at start, %ld KiB after the first cycle, %ld KiB after 200\n"
                "  working set %ld KiB at start, %ld KiB after 200; threads %d, %d, %d\n",
                pendingCloses, a.updates, a.paints, kib(start.privateBytes),
                kib(afterFirst.privateBytes), kib(end.privateBytes), kib(start.workingSet),
                kib(end.workingSet), start.threads, afterFirst.threads, end.threads);
    RecordProperty("privateKiBAfterFirst", static_cast<int>(kib(afterFirst.privateBytes)));
    RecordProperty("privateKiBAfter200", static_cast<int>(kib(end.privateBytes)));
    EXPECT_GT(a.paints, 200);
    // Reader threads and port objects of closed connections are all given back.
    EXPECT_LE(end.threads, afterFirst.threads);
    EXPECT_LT(end.privateBytes, afterFirst.privateBytes + 256 * 1024);
}

// ---------------------------------------------------------------------------------------------
// The track log

TEST_F(BedEngineTest, ThirtyThousandFixesFillTheTrackLogAndMemoryStaysPut) {
    engine.reset();
    ASSERT_TRUE(port("silent"));
    const ProcessFigures beforeEngine = processFigures();
    engine = std::make_unique<GpsEngine>();
    const ProcessFigures withEngine = processFigures();

    Listener a(engine.get(), false);
    engine->addListener(a.window);
    ASSERT_EQ(engine->open(kPortName.c_str(), 4800, 0), 1);
    NmeaPort* port = engine->port();
    ASSERT_NE(port, nullptr);
    const ProcessFigures opened = processFigures();

    // The port hears nothing from its silent line, so this thread plays its reader: it writes
    // the port's fix and announces it, 30 000 times, while the UI thread relays the notices.
    constexpr int kFixes = 30000;
    constexpr int kWarmUp = 1000;
    // Both taken on the playing thread, whose own stack counts in either figure.
    ProcessFigures warm{};
    ProcessFigures late{};
    std::atomic<bool> done{false};
    std::thread reader([&] {
        GpsFix& fix = port->fix;
        fix.status = 'A';
        fix.latDeg = 25;
        fix.lonDeg = 121;
        fix.speedKnots = 20;
        for (int i = 0; i < kFixes; ++i) {
            if (i == kWarmUp) warm = processFigures();
            if (i == kFixes - 1) late = processFigures();
            fix.latMin = i / 1000;
            fix.latSec = (i % 1000) * 0.05;
            fix.lonMin = 30;
            fix.course = i % 360;
            fix.utc.wHour = static_cast<WORD>(i / 3600);
            fix.utc.wMinute = static_cast<WORD>(i / 60 % 60);
            fix.utc.wSecond = static_cast<WORD>(i % 60);
            GpsEngine::onFix(&fix, engine.get());
        }
        done = true;
    });
    const bool finished = pumpDroppingQuit([&] { return done.load(); }, 600000);
    reader.join();
    ASSERT_TRUE(finished);
    pumpDroppingQuitFor(200);  // the notice of the last fix
    const ProcessFigures filled = processFigures();

    // Fixes that come faster than the UI thread takes them are told as the newest, full log
    // or not: the listener heard of many, the last one among them.
    EXPECT_GT(a.fixes, 0);
    EXPECT_LE(a.fixes, kFixes);
    EXPECT_EQ(a.lastState, ReportFix);
    EXPECT_EQ(engine->trackCount, 28800);
    // Points in arrival order; the 28 801st and later were dropped.
    GpsFix probe{};
    probe.latDeg = 25;
    probe.lonDeg = 121;
    probe.lonMin = 30;
    for (int i : {0, 1, 14400, 28799}) {
        SCOPED_TRACE(i);
        probe.latMin = i / 1000;
        probe.latSec = (i % 1000) * 0.05;
        const Grid grid = project(probe);
        const TrackPoint& point = engine->track[i];
        EXPECT_EQ(point.marker, 0x40);
        EXPECT_EQ(point.easting, grid.easting);
        EXPECT_EQ(point.northing, grid.northing);
        EXPECT_EQ(point.speedKmh, 37);
        EXPECT_EQ(point.heading, static_cast<std::uint16_t>(360 - i % 360));
        EXPECT_EQ(point.fixTime.wSecond, i % 60);
    }
    EXPECT_GT(engine->report.northing, engine->track[28799].northing);  // the last fix, not kept

    // The log outlives the connection.
    engine->close();
    const TrackPoint first = engine->track[0];
    ASSERT_EQ(engine->open(kPortName.c_str(), 4800, 0), 1);
    EXPECT_EQ(engine->trackCount, 28800);
    EXPECT_EQ(std::memcmp(&engine->track[0], &first, sizeof first), 0);
    engine->close();

    std::printf("track log: engine is %u bytes\n"
                "  private bytes %ld KiB before the engine, %ld KiB with it, %ld KiB opened,"
                " %ld KiB after %d fixes, %ld KiB after %d, %ld KiB at the end\n"
                "  working set   %ld KiB before the engine, %ld KiB with it, %ld KiB opened,"
                " %ld KiB after %d fixes, %ld KiB after %d, %ld KiB at the end\n",
                static_cast<unsigned>(sizeof(GpsEngine)), kib(beforeEngine.privateBytes),
                kib(withEngine.privateBytes), kib(opened.privateBytes), kib(warm.privateBytes),
                kWarmUp, kib(late.privateBytes), kFixes - 1, kib(filled.privateBytes),
                kib(beforeEngine.workingSet), kib(withEngine.workingSet), kib(opened.workingSet),
                kib(warm.workingSet), kWarmUp, kib(late.workingSet), kFixes - 1,
                kib(filled.workingSet));
    RecordProperty("privateKiBWarm", static_cast<int>(kib(warm.privateBytes)));
    RecordProperty("privateKiBLate", static_cast<int>(kib(late.privateBytes)));
    // The engine is the one allocation of about a megabyte ...
    EXPECT_GE(withEngine.privateBytes, beforeEngine.privateBytes + sizeof(GpsEngine) - 4096);
    // ... and nothing is allocated per fix: 29 000 fixes of even a few bytes each would show.
    EXPECT_LT(late.privateBytes, warm.privateBytes + 64 * 1024);
}

}  // namespace
