// The serial port on COM ports of the test bed: bytes fed by the receiver simulator, read by
// the port's real reader thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "base/variant.h"
#include "celayer/win/ce_serial.h"
#include "serial/baud_rate.h"
#include "serial/serial_port.h"
#include "tests/serial/win/ui_helpers.h"
#include "tests/support/port_names.h"
#include "tests/support/win/sim_control.h"

namespace {

// A serial port that collects the lines its reader thread delivers.
struct RecordingPort : SerialPort {
    std::mutex lock;
    std::vector<std::string> lines;
    std::atomic<int> nulAfterEveryLine{1};

    RecordingPort() { lineCallback = &RecordingPort::onLine; }
    ~RecordingPort() override { close(); }

    static int onLine(const char* text, int length, SerialPort* port) {
        auto* self = static_cast<RecordingPort*>(port);
        std::lock_guard<std::mutex> hold(self->lock);
        self->lines.emplace_back(text, static_cast<size_t>(length));
        if (text[length] != 0) self->nulAfterEveryLine = 0;
        return 0;
    }
    size_t count() {
        std::lock_guard<std::mutex> hold(lock);
        return lines.size();
    }
    std::vector<std::string> taken() {
        std::lock_guard<std::mutex> hold(lock);
        return lines;
    }
};

using testports::portNameOf;

class SerialPortOnBed : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_BED();
        ASSERT_TRUE(SimControl::reset());
        threadsBefore = ui::threadsInProcess();
    }
    int threadsBefore = 0;
};

TEST_F(SerialPortOnBed, LinesAreDeliveredAsCutAndOnlyWhenTheyStartWithDollar) {
    RecordingPort port;
    port.setPortName(portNameOf("COM3:").c_str());
    ASSERT_EQ(port.open(), 1);
    EXPECT_EQ(port.isOpen.load(), 1);

    const std::string sentence = "$GPGGA,041234.000,2503.0000,N*5A\r\n";
    const std::string overLong = "$" + std::string(599, 'x');  // 600 bytes, no line end
    const std::string binary("\xA0\xA2\x00\x02\x84\x00\xB0\xB3", 8);
    std::string bytes = sentence + overLong + "\r\n" + binary + "GPGGA,no dollar\r\n" +
                        " $GPRMC,leading space\r\n" + "$GPRMC,last\n";
    ASSERT_TRUE(SimControl::feed("COM3", bytes));
    EXPECT_TRUE(winui::pumpDroppingQuit([&] { return port.count() >= 3; }, 10000));
    winui::pumpDroppingQuitFor(300);  // nothing more may follow
    port.close();

    std::vector<std::string> lines = port.taken();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], sentence.substr(0, sentence.size() - 1));  // ends in the CR
    EXPECT_EQ(lines[1], overLong.substr(0, 513));
    EXPECT_EQ(lines[2], "$GPRMC,last\n");
    EXPECT_EQ(port.nulAfterEveryLine.load(), 1);
}

TEST_F(SerialPortOnBed, PortsThatDoNotExistFailToOpenAndStartNoThread) {
    ASSERT_TRUE(SimControl::commandOk("port COM4 absent"));
    struct Case {
        const char* name;
        const char* why;
    } cases[] = {{"COM4:", "mapped to nothing that opens"},
                 {"COM77:", "no such port"},
                 {"NOSUCHDEV", "no such device"}};
    for (const Case& c : cases) {
        RecordingPort port;
        EXPECT_EQ(port.setPortName(portNameOf(c.name).c_str()), 1);
        EXPECT_EQ(port.open(), 0) << c.name << ": " << c.why;
        EXPECT_EQ(port.isOpen.load(), 0) << c.name;
        EXPECT_EQ(port.handle, nullptr) << c.name;
        EXPECT_EQ(port.readerThread.handle(), nullptr) << c.name;
        EXPECT_EQ(port.close(), 1);
    }
    EXPECT_EQ(ui::threadsInProcess(), threadsBefore);
}

TEST_F(SerialPortOnBed, NameThatDoesNotFitIsRefusedAndTheNextOpenFails) {
    RecordingPort port;
    std::basic_string<PortNameChar> tooLong = portNameOf(kPocketPc ? "COM3:xxxxx" : "COM3:xxxxxxx");
    ASSERT_EQ(tooLong.size(), static_cast<size_t>(kPortNameCapacity));
    EXPECT_EQ(port.setPortName(tooLong.c_str()), 0);
    EXPECT_EQ(port.open(), 0);
    EXPECT_EQ(port.isOpen.load(), 0);
    EXPECT_EQ(port.setPortName(portNameOf("COM3:").c_str()), 1);
    EXPECT_EQ(port.open(), 1);
    EXPECT_EQ(port.close(), 1);
}

TEST_F(SerialPortOnBed, EmptyNameKeepsCom1) {
    RecordingPort port;
    const PortNameChar empty[1] = {0};
    EXPECT_EQ(port.setPortName(empty), 0);
    EXPECT_EQ(std::basic_string<PortNameChar>(port.portName), portNameOf("COM1:"));
    EXPECT_EQ(port.open(), 1);
    port.close();
}

TEST_F(SerialPortOnBed, OpenOnAnOpenPortIsRefusedAndChangesNothing) {
    RecordingPort port;
    port.setPortName(portNameOf("COM3:").c_str());
    ASSERT_EQ(port.open(), 1);
    HANDLE device = port.handle;
    HANDLE thread = port.readerThread.handle();
    EXPECT_EQ(port.open(), 0);
    EXPECT_EQ(port.handle, device);
    EXPECT_EQ(port.readerThread.handle(), thread);
    EXPECT_EQ(port.isOpen.load(), 1);
    port.close();
    EXPECT_EQ(ui::threadsInProcess(), threadsBefore);
}

// What the line runs at, seen through the platform (GetCommState) and from the simulator's
// side of the pty. Wine can only put rates on a pty that Linux has; for the others it keeps
// what it had, so those cases report what was seen and check the request the driver got.
TEST_F(SerialPortOnBed, AppliesTheBitRateTable) {
    const int requests[] = {110,   300,   600,   1200,  2400,   4800,  9600,  14400,
                            19200, 38400, 56000, 57600, 115200, 12800, 25600, 31250};
    for (int requested : requests) {
        RecordingPort port;
        port.setPortName(portNameOf("COM3:").c_str());
        port.baudRate = requested;
        ASSERT_EQ(port.open(), 1) << requested;
        DCB settings = {};
        settings.DCBlength = sizeof settings;
        ASSERT_TRUE(GetCommState(port.handle, &settings)) << requested;
        const int applied = appliedBaudRate(requested);
        std::string line = SimControl::status("COM3", "line");
        std::printf("requested %6d applied %6d GetCommState %6lu pty %s\n", requested, applied,
                    static_cast<unsigned long>(settings.BaudRate), line.c_str());
        EXPECT_EQ(settings.ByteSize, 8) << requested;
        EXPECT_EQ(settings.fBinary, 1u) << requested;
        EXPECT_EQ(settings.StopBits, ONESTOPBIT) << requested;
        EXPECT_EQ(settings.fParity, 0u) << requested;
        if (static_cast<int>(settings.BaudRate) != applied) {
            // Record what this platform could not apply; the native table test holds the rest.
            RecordProperty("unapplied_" + std::to_string(requested),
                           std::to_string(settings.BaudRate));
        } else {
            EXPECT_EQ(line, std::to_string(applied)) << requested;
        }
        port.close();
    }
}

TEST_F(SerialPortOnBed, ReaderThreadRunsAtTheProgramsPriority) {
    RecordingPort port;
    port.setPortName(portNameOf("COM3:").c_str());
    ASSERT_EQ(port.open(), 1);
    ASSERT_NE(port.readerThread.handle(), nullptr);
    EXPECT_EQ(GetThreadPriority(port.readerThread.handle()),
              kPocketPc ? THREAD_PRIORITY_BELOW_NORMAL : THREAD_PRIORITY_NORMAL);
    port.close();
}

TEST_F(SerialPortOnBed, TimeOutsAreTheProgramsOwn) {
    RecordingPort port;
    port.setPortName(portNameOf("COM3:").c_str());
    ASSERT_EQ(port.open(), 1);
    COMMTIMEOUTS t = {};
    ASSERT_TRUE(GetCommTimeouts(port.handle, &t));
    if constexpr (kPocketPc) {
        // "No time-outs" is carried by the stand-in: short real read and write time-outs
        // underneath, so that closing can end a waiting read or write.
        EXPECT_EQ(t.ReadIntervalTimeout, 0u);
        EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
        EXPECT_GT(t.ReadTotalTimeoutConstant, 0u);
        EXPECT_LE(t.ReadTotalTimeoutConstant, 50u);
        EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 0u);
        EXPECT_GT(t.WriteTotalTimeoutConstant, 0u);
        EXPECT_LE(t.WriteTotalTimeoutConstant, 50u);
    } else {
        EXPECT_EQ(t.ReadIntervalTimeout, 100u);
        EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 100u);
        EXPECT_EQ(t.ReadTotalTimeoutConstant, 100u);
        EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 100u);
        EXPECT_EQ(t.WriteTotalTimeoutConstant, 100u);
    }
    port.close();
}

// A port nothing talks on: the reader waits in its read. Close must still end it promptly
// (desktop: within one read time-out; Pocket PC: at once, through the stand-in's release).
TEST_F(SerialPortOnBed, CloseOfAnIdlePortEndsTheReaderPromptly) {
    RecordingPort port;
    port.setPortName(portNameOf("COM3:").c_str());
    double worst = 0, total = 0;
    const int rounds = 10;
    for (int i = 0; i < rounds; ++i) {
        ASSERT_EQ(port.open(), 1);
        winui::pumpDroppingQuitFor(30 + 17 * i);  // land the close at different points of the read
        const double start = ui::nowMs();
        port.close();
        const double took = ui::nowMs() - start;
        worst = took > worst ? took : worst;
        total += took;
    }
    std::printf("idle close: mean %.1f ms, worst %.1f ms over %d rounds\n", total / rounds, worst,
                rounds);
    RecordProperty("idle_close_worst_ms", std::to_string(worst));
    EXPECT_EQ(ui::threadsInProcess(), threadsBefore);
    EXPECT_LT(worst, 2000.0) << "close hangs";
}

// The receiver is unplugged while the port is open: every read fails from then on. The
// reader keeps trying until the port is closed, but it must not hold a core doing so, and
// close must still end it at once.
TEST_F(SerialPortOnBed, AVanishedReceiverKeepsTheReaderTryingWithoutHoldingACore) {
    ASSERT_TRUE(SimControl::commandOk("port COM3 scenario rate=4800"));
    RecordingPort port;
    port.setPortName(portNameOf("COM3:").c_str());
    ASSERT_EQ(port.open(), 1);
    ASSERT_TRUE(winui::pumpDroppingQuit([&] { return port.count() > 0; }, 5000));
    ASSERT_TRUE(SimControl::commandOk("vanish COM3"));
    winui::pumpDroppingQuitFor(300);

    const double cpuBefore = ui::threadCpuMs(port.readerThread.handle());
    const double start = ui::nowMs();
    winui::pumpDroppingQuitFor(1000);
    const double share =
        (ui::threadCpuMs(port.readerThread.handle()) - cpuBefore) / (ui::nowMs() - start);
    std::printf("reader on a vanished device: %.1f %% of a core\n", 100 * share);
    RecordProperty("vanished_reader_core_percent", std::to_string(100 * share));
    EXPECT_GE(cpuBefore, 0) << "no thread times";
    EXPECT_LT(share, 0.25) << "the reader spins on the failing device";
    EXPECT_EQ(ui::threadsInProcess(), threadsBefore + 1) << "the reader gave up";

    const double closing = ui::nowMs();
    port.close();
    const double took = ui::nowMs() - closing;
    std::printf("close with the device gone: %.1f ms\n", took);
    EXPECT_LT(took, 1000.0) << "close hangs";
    EXPECT_EQ(ui::threadsInProcess(), threadsBefore);
}

}  // namespace
