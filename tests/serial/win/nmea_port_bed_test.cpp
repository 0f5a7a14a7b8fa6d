// The NMEA port end to end on the test bed: sentences from the simulator through the reader
// thread, the decoder, the hand-over to a real list box on this (UI) thread and the fix
// callback; and closing while the reader is busy.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "base/variant.h"
#include "serial/nmea_port.h"
#include "tests/nmea/sentence_fixtures.h"
#include "tests/serial/win/ui_helpers.h"
#include "tests/support/port_names.h"
#include "tests/support/win/sim_control.h"

namespace {

using testports::portNameOf;

std::string logged(const std::string& line) { return line.substr(0, line.find('*')); }

struct Announcements {
    std::atomic<int> calls{0};
    std::atomic<DWORD> thread{0};
    std::atomic<long> lastLogged{-1};
    NmeaPort* port = nullptr;
    static int onFix(GpsFix*, void* context) {
        auto* a = static_cast<Announcements*>(context);
        a->thread = GetCurrentThreadId();
        if (a->port) a->lastLogged = a->port->linesLogged();
        ++a->calls;
        return 0;
    }
};

class NmeaPortOnBed : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_BED();
        ASSERT_TRUE(SimControl::reset());
        ASSERT_NE(log.list(), nullptr);
        threadsBefore = ui::threadsInProcess();
    }
    ui::LogList log;
    int threadsBefore = 0;
};

TEST_F(NmeaPortOnBed, ReceivedCycleIsLoggedAndAnnouncedAsTheProgramDoes) {
    const std::string gga =
        framed("GPGGA,041234.000,2503.0000,N,12131.0000,E,1,08,0.9,45.0,M,15.0,M,,", "\r\n");
    const std::string gsa = framed("GPGSA,A,3,04,05,09,12,,,,,,,,,2.5,1.3,2.1", "\r\n");
    const std::string gsv1 =
        framed("GPGSV,2,1,08,04,40,083,46,05,17,308,41,09,07,344,39,12,39,201,44", "\r\n");
    const std::string gsv2 =
        framed("GPGSV,2,2,08,14,21,050,40,17,61,250,47,22,55,130,45,30,11,160,38", "\r\n");
    const std::string rmc =
        framed("GPRMC,041234.000,A,2503.0000,N,12131.0000,E,0.5,87.0,150324,,", "\r\n");

    NmeaPort port;
    Announcements announced;
    announced.port = &port;
    port.setPortName(portNameOf("COM5:").c_str());
    ASSERT_EQ(port.open(), 1);
    port.logWindow = log.list();
    port.setFixCallback(&Announcements::onFix, &announced);

    ASSERT_TRUE(SimControl::feed("COM5", gga + gsa + gsv1 + gsv2 + rmc));
    EXPECT_TRUE(winui::pumpDroppingQuit([&] { return log.count() >= 4; }, 10000));
    winui::pumpDroppingQuitFor(300);
    port.close();

    EXPECT_EQ(log.entries(),
              (std::vector<std::string>{logged(gga), logged(gsa), logged(gsv2), logged(rmc)}));
    EXPECT_EQ(announced.calls.load(), kPocketPc ? 3 : 1);  // Pocket PC: GGA, GSV 2/2, RMC
    EXPECT_EQ(announced.lastLogged.load(), 4);  // the RMC was handed to the log before
    EXPECT_NE(announced.thread.load(), GetCurrentThreadId());
    EXPECT_EQ(port.fix.status, 'A');
    EXPECT_EQ(ui::threadsInProcess(), threadsBefore);
}

// Close while sentences stream in and are handed to this thread's list box: the reader is
// often between two lines of a batch when close starts waiting for it.
TEST_F(NmeaPortOnBed, CloseWhileStreamingEndsTheReaderAndTheSameObjectReopens) {
    ASSERT_TRUE(SimControl::commandOk("port COM6 scenario rate=4800 fast"));
    NmeaPort port;
    Announcements announced;
    port.setPortName(portNameOf("COM6:").c_str());
    port.setFixCallback(&Announcements::onFix, &announced);
    double worst = 0, total = 0;
    const int rounds = 5;
    for (int round = 0; round < rounds; ++round) {
        ASSERT_EQ(port.open(), 1) << "round " << round;
        port.logWindow = log.list();
        const int before = log.count();
        const int callsBefore = announced.calls.load();
        ASSERT_TRUE(winui::pumpDroppingQuit([&] {
            return log.count() > before + 3 && announced.calls.load() > callsBefore;
        })) << "round "
            << round << ": nothing received";
        const double start = ui::nowMs();
        port.close();
        const double took = ui::nowMs() - start;
        worst = took > worst ? took : worst;
        total += took;
        EXPECT_EQ(port.isOpen.load(), 0);
        EXPECT_EQ(port.handle, nullptr);
        EXPECT_EQ(ui::threadsInProcess(), threadsBefore) << "round " << round;
        // Nothing arrives after close.
        const int after = log.count();
        winui::pumpDroppingQuitFor(150);
        EXPECT_EQ(log.count(), after);
    }
    std::printf("close while streaming: mean %.1f ms, worst %.1f ms over %d rounds\n",
                total / rounds, worst, rounds);
    RecordProperty("streaming_close_worst_ms", std::to_string(worst));
    EXPECT_LT(worst, 2000.0) << "close hangs";
}

// The engine and the scan dialog may close the port from inside the fix callback, on the
// reader thread itself: close must neither wait for its own thread nor let it read on.
TEST_F(NmeaPortOnBed, CloseFromTheFixCallbackEndsTheReaderByItself) {
    ASSERT_TRUE(SimControl::commandOk("port COM7 scenario rate=4800 fast"));
    struct Closer {
        NmeaPort* port;
        std::atomic<int> calls{0};
        static int onFix(GpsFix*, void* context) {
            auto* c = static_cast<Closer*>(context);
            ++c->calls;
            c->port->close();
            return 0;
        }
    };
    auto* port = new NmeaPort;
    Closer closer{port};
    port->setPortName(portNameOf("COM7:").c_str());
    port->setFixCallback(&Closer::onFix, &closer);
    ASSERT_EQ(port->open(), 1);
    ASSERT_TRUE(winui::pumpDroppingQuit([&] { return closer.calls.load() > 0; }));
    EXPECT_TRUE(
        winui::pumpDroppingQuit([&] { return ui::threadsInProcess() == threadsBefore; }, 5000))
        << "the reader thread did not end after closing its own port";
    EXPECT_EQ(closer.calls.load(), 1);
    EXPECT_EQ(port->isOpen.load(), 0);
    EXPECT_EQ(port->handle, nullptr);
    // The port opens again on the same object and the callback runs once more.
    ASSERT_EQ(port->open(), 1);
    ASSERT_TRUE(winui::pumpDroppingQuit([&] { return closer.calls.load() > 1; }));
    EXPECT_TRUE(
        winui::pumpDroppingQuit([&] { return ui::threadsInProcess() == threadsBefore; }, 5000));
    delete port;
}

// Many quick cycles at 115200 bit/s with the log going to this thread's list box: no hang, no
// crash, no thread left behind.
TEST_F(NmeaPortOnBed, TwoHundredOpenCloseCyclesWhileStreamingLeaveNoThread) {
    ASSERT_TRUE(SimControl::commandOk("port COM8 scenario rate=115200 fast"));
    NmeaPort port;
    Announcements announced;
    port.setPortName(portNameOf("COM8:").c_str());
    port.baudRate = 115200;
    port.setFixCallback(&Announcements::onFix, &announced);
    double worst = 0, total = 0;
    int opened = 0, streamed = 0;
    const double began = ui::nowMs();
    for (int cycle = 0; cycle < 200; ++cycle) {
        SendMessage(log.list(), LB_RESETCONTENT, 0, 0);
        if (port.open() != 1) continue;
        ++opened;
        port.logWindow = log.list();
        // Close only once lines are flowing, after one to three of them, at varying points.
        if (winui::pumpDroppingQuit([&] { return log.count() > cycle % 3; }, 5000))
            ++streamed;
        winui::pumpDroppingQuitFor(static_cast<DWORD>(cycle % 4));
        const double start = ui::nowMs();
        port.close();
        const double took = ui::nowMs() - start;
        worst = took > worst ? took : worst;
        total += took;
        ASSERT_LT(ui::nowMs() - began, 240000.0) << "cycles are hanging";
    }
    std::printf("200 cycles: %d opened, %d with lines flowing, %d announcements, close mean "
                "%.1f ms, worst %.1f ms, %.1f s in all\n",
                opened, streamed, announced.calls.load(), total / 200, worst,
                (ui::nowMs() - began) / 1000);
    RecordProperty("cycle_close_worst_ms", std::to_string(worst));
    EXPECT_EQ(opened, 200);
    EXPECT_EQ(streamed, 200);
    EXPECT_EQ(ui::threadsInProcess(), threadsBefore);
}

}  // namespace
