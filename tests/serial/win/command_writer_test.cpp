// The command writer: its thread, its completion callback on that thread, and the bytes as the
// receiver simulator received them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/variant.h"
#include "serial/command_writer.h"
#include "serial/serial_port.h"
#include "tests/serial/win/ui_helpers.h"
#include "tests/support/port_names.h"
#include "tests/support/win/sim_control.h"

namespace {

using testports::portNameOf;

// What the setup panel's completion callback does: log through a synchronous message to a
// list box of the UI thread, then stop the writer from the writer thread.
struct Panel {
    CommandWriter* writer = nullptr;
    HWND list = nullptr;
    std::atomic<int> completions{0};
    std::atomic<DWORD> thread{0};
    std::atomic<int> busyInCallback{-1};
    std::string sent;  // the buffer as the callback saw it
    static int onCommandDone(const char* buffer, std::uint32_t, void* context) {
        auto* panel = static_cast<Panel*>(context);
        panel->thread = GetCurrentThreadId();
        panel->sent.assign(buffer, panel->writer->length);
        panel->busyInCallback = panel->writer->busy.load();
        if (panel->list)
            SendMessage(panel->list, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>(TEXT("           ...Done")));
        panel->writer->stop();
        ++panel->completions;
        return 0;
    }
};

// A port that only holds the device open; nothing here needs the received lines.
struct QuietPort : SerialPort {
    ~QuietPort() override { close(); }
};

TEST(CommandWriter, StartWithoutADeviceSendsNothing) {
    CommandWriter writer;
    writer.clear();
    writer.appendString("$PSRF108,01*", 1);
    EXPECT_EQ(writer.start(nullptr), 0);
    EXPECT_EQ(writer.busy.load(), 0);
    EXPECT_EQ(writer.writerThread.handle(), nullptr);
    EXPECT_EQ(writer.stop(), 1);
}

// A device that refuses every write: the thread retries until stop, which returns only once
// the thread has ended (the owner may compose the next command right after).
TEST(CommandWriter, StopEndsAThreadThatKeepsRetrying) {
    const int threadsBefore = ui::threadsInProcess();
    HANDLE refuses = CreateEvent(nullptr, TRUE, FALSE, nullptr);  // WriteFile always fails
    ASSERT_NE(refuses, nullptr);
    CommandWriter writer;
    Panel panel;
    panel.writer = &writer;
    writer.completionCallback = &Panel::onCommandDone;
    writer.completionContext = &panel;
    writer.clear();
    writer.appendString("$PSRF101*", 1);
    ASSERT_EQ(writer.start(refuses), 1);
    EXPECT_EQ(writer.busy.load(), 1);
    EXPECT_EQ(writer.start(refuses), 0) << "a second command while busy";
    EXPECT_EQ(ui::threadsInProcess(), threadsBefore + 1);
    Sleep(50);
    const double start = ui::nowMs();
    EXPECT_EQ(writer.stop(), 1);
    std::printf("stop of a retrying writer took %.2f ms\n", ui::nowMs() - start);
    EXPECT_EQ(writer.busy.load(), 0);
    EXPECT_EQ(writer.writerThread.handle(), nullptr);
    EXPECT_EQ(ui::threadsInProcess(), threadsBefore);
    EXPECT_EQ(panel.completions.load(), 0);
    CloseHandle(refuses);
}

// A write that keeps failing (a receiver that is gone) is retried until stop, but without
// holding a core meanwhile.
TEST(CommandWriter, AFailingWriteIsRetriedWithoutHoldingACore) {
    HANDLE refuses = CreateEvent(nullptr, TRUE, FALSE, nullptr);  // WriteFile always fails
    ASSERT_NE(refuses, nullptr);
    CommandWriter writer;
    writer.clear();
    writer.appendString("$PSRF101*", 1);
    ASSERT_EQ(writer.start(refuses), 1);
    winui::pumpDroppingQuitFor(100);
    const double cpuBefore = ui::threadCpuMs(writer.writerThread.handle());
    const double start = ui::nowMs();
    winui::pumpDroppingQuitFor(1000);
    const double share =
        (ui::threadCpuMs(writer.writerThread.handle()) - cpuBefore) / (ui::nowMs() - start);
    std::printf("writer retrying a failing write: %.1f %% of a core\n", 100 * share);
    RecordProperty("failing_write_core_percent", std::to_string(100 * share));
    EXPECT_GE(cpuBefore, 0) << "no thread times";
    EXPECT_LT(share, 0.25) << "the writer spins on the failing write";
    EXPECT_EQ(writer.busy.load(), 1) << "the writer gave up";
    writer.stop();
    CloseHandle(refuses);
}

class CommandWriterOnBed : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_BED();
        ASSERT_TRUE(SimControl::reset());
        ASSERT_NE(log.list(), nullptr);
        port.setPortName(portNameOf("COM9:").c_str());
        ASSERT_EQ(port.open(), 1);
        panel.writer = &writer;
        panel.list = log.list();
        writer.completionCallback = &Panel::onCommandDone;
        writer.completionContext = &panel;
        threadsBefore = ui::threadsInProcess();
    }
    ui::LogList log;
    QuietPort port;
    CommandWriter writer;
    Panel panel;
    int threadsBefore = 0;
};

TEST_F(CommandWriterOnBed, FramedSbasCommandReachesTheReceiverByteForByte) {
    writer.clear();
    writer.appendByte('\r');
    writer.appendByte('\n');
    writer.appendString("$PSRF108,00*", 1);
    writer.appendByte('\r');
    writer.appendByte('\n');
    ASSERT_EQ(writer.length, 18u);
    ASSERT_EQ(writer.start(port.handle), 1);
    EXPECT_EQ(writer.busy.load(), 1);
    ASSERT_TRUE(winui::pumpDroppingQuit([&] { return panel.completions.load() == 1; }));
    EXPECT_TRUE(
        winui::pumpDroppingQuit([&] { return ui::threadsInProcess() == threadsBefore; }, 5000));
    EXPECT_EQ(writer.busy.load(), 0);
    EXPECT_EQ(panel.busyInCallback.load(), 1);
    EXPECT_NE(panel.thread.load(), GetCurrentThreadId());
    EXPECT_EQ(panel.sent, std::string("\r\n$PSRF108,00*02\r\n"));
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"           ...Done"}));
    ASSERT_TRUE(SimControl::waitForReceivedBytes("COM9", 18));
    winui::pumpDroppingQuitFor(100);
    EXPECT_EQ(SimControl::received("COM9"), std::string("\r\n$PSRF108,00*02\r\n"));
    // The written command holds nothing of the device: once the port closes, nobody has it.
    port.close();
    EXPECT_TRUE(winui::pumpDroppingQuit([] { return SimControl::status("COM9", "open") == "0"; }, 3000));
}

TEST_F(CommandWriterOnBed, ConsecutiveCommandsEachGoOutOnce) {
    const char* commands[] = {"$PSRF101,0,0,0,0,0,0,12,2*", "$PSRF107,0,1000,1000*",
                              "$PSRF108,01*"};
    std::string expected;
    int sent = 0;
    for (const char* command : commands) {
        ASSERT_TRUE(winui::pumpDroppingQuit([&] { return writer.busy.load() == 0; }));
        writer.clear();
        writer.appendString(command, 1);
        writer.appendByte('\r');
        writer.appendByte('\n');
        expected.append(writer.buffer, writer.length);
        ASSERT_EQ(writer.start(port.handle), 1);
        ++sent;
        ASSERT_TRUE(winui::pumpDroppingQuit([&] { return panel.completions.load() == sent; }));
    }
    ASSERT_TRUE(SimControl::waitForReceivedBytes("COM9", expected.size()));
    winui::pumpDroppingQuitFor(100);
    EXPECT_EQ(SimControl::received("COM9"), expected);
    EXPECT_EQ(log.count(), 3);
    writer.stop();
    EXPECT_EQ(ui::threadsInProcess(), threadsBefore);
}

TEST_F(CommandWriterOnBed, NoMoreThan1023BytesAreSent) {
    writer.clear();
    for (int i = 0; i < 1100; ++i) writer.appendByte(static_cast<char>('A' + i % 26));
    ASSERT_EQ(writer.length, 1023u);
    ASSERT_EQ(writer.start(port.handle), 1);
    ASSERT_TRUE(winui::pumpDroppingQuit([&] { return panel.completions.load() == 1; }));
    ASSERT_TRUE(SimControl::waitForReceivedBytes("COM9", 1023));
    winui::pumpDroppingQuitFor(200);
    std::string received = SimControl::received("COM9");
    EXPECT_EQ(received.size(), 1023u);
    EXPECT_EQ(received, std::string(writer.buffer, 1023));
}

TEST_F(CommandWriterOnBed, WriterThreadRunsAtTheProgramsPriority) {
    // The completion callback does not stop here, so the thread's end can be seen first.
    writer.completionCallback = nullptr;
    writer.clear();
    writer.appendString("$PSRF108,01*", 1);
    ASSERT_EQ(writer.start(port.handle), 1);
    ASSERT_NE(writer.writerThread.handle(), nullptr);
    const int priority = GetThreadPriority(writer.writerThread.handle());
    ASSERT_TRUE(winui::pumpDroppingQuit([&] { return writer.done.load() == 1; }));
    EXPECT_EQ(writer.busy.load(), 1) << "busy stays until the owner stops";
    writer.stop();
    EXPECT_EQ(writer.busy.load(), 0);
    // The thread may have ended before the priority was read; then it reads as an error.
    if (priority != THREAD_PRIORITY_ERROR_RETURN) {
        EXPECT_EQ(priority, kPocketPc ? THREAD_PRIORITY_BELOW_NORMAL : THREAD_PRIORITY_NORMAL);
    }
}

// A callback that, having stopped the writer, starts the next command from the writer thread
// itself: that start would have to wait for its own thread, so it is refused, and the thread
// ends as usual.
TEST_F(CommandWriterOnBed, AStartFromTheCompletionCallbackIsRefused) {
    struct Restarter {
        CommandWriter* writer;
        HANDLE device;
        std::atomic<int> restart{-1};
        static int onCommandDone(const char*, std::uint32_t, void* context) {
            auto* r = static_cast<Restarter*>(context);
            r->writer->stop();
            r->restart = r->writer->start(r->device);
            return 0;
        }
    } restarter{&writer, port.handle};
    writer.completionCallback = &Restarter::onCommandDone;
    writer.completionContext = &restarter;
    writer.clear();
    writer.appendString("$PSRF108,01*", 1);
    ASSERT_EQ(writer.start(port.handle), 1);
    ASSERT_TRUE(winui::pumpDroppingQuit([&] { return restarter.restart.load() != -1; }, 10000))
        << "the start from the callback did not return";
    EXPECT_EQ(restarter.restart.load(), 0);
    EXPECT_EQ(writer.busy.load(), 0);
    EXPECT_TRUE(
        winui::pumpDroppingQuit([&] { return ui::threadsInProcess() == threadsBefore; }, 5000));
    ASSERT_TRUE(SimControl::waitForReceivedBytes("COM9", 14));
    EXPECT_EQ(SimControl::received("COM9"), "$PSRF108,01*03") << "the command went out once";
    // The writer is free for the next command from the owner's thread.
    writer.completionCallback = nullptr;
    EXPECT_EQ(writer.start(port.handle), 1);
    writer.stop();
}

// Hot Start's 43 bytes, framed.
void composeHotStart(CommandWriter& writer) {
    writer.clear();
    writer.appendByte('\r');
    writer.appendByte('\n');
    writer.appendString("$PSRF104,0,0,0,96000,237759,922,12,1*", 1);
    writer.appendByte('\r');
    writer.appendByte('\n');
}
const char* const kHotStartBytes = "\r\n$PSRF104,0,0,0,96000,237759,922,12,1*2B\r\n";

// The receiver holds its input beyond the write's time-out (desktop: 100 ms and 100 ms a
// byte, 4.4 s): the write ends having sent nothing, which is no success. Once the line flows
// again the command goes out, once, and only then is it reported written.
TEST_F(CommandWriterOnBed, AWriteThatSendsNothingIsRetriedNotReported) {
    composeHotStart(writer);
    ASSERT_EQ(writer.length, 43u);
    ASSERT_TRUE(SimControl::commandOk("hold COM9"));
    ASSERT_EQ(writer.start(port.handle), 1);
    winui::pumpDroppingQuitFor(5000);
    EXPECT_EQ(panel.completions.load(), 0) << "reported written with nothing sent";
    EXPECT_EQ(log.count(), 0);
    EXPECT_EQ(writer.busy.load(), 1);
    EXPECT_EQ(SimControl::received("COM9"), "");

    ASSERT_TRUE(SimControl::commandOk("release COM9"));
    ASSERT_TRUE(winui::pumpDroppingQuit([&] { return panel.completions.load() == 1; }, 5000));
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"           ...Done"}));
    ASSERT_TRUE(SimControl::waitForReceivedBytes("COM9", 43));
    winui::pumpDroppingQuitFor(200);
    EXPECT_EQ(SimControl::received("COM9"), kHotStartBytes);
}

// Stop while the line holds the write: it returns at once, nothing is reported, and the
// writer is free for the next command. The writer may be destroyed right away; a thread that
// still finishes the held write (Wine cannot abort it) uses nothing of the writer's.
TEST_F(CommandWriterOnBed, StopReturnsAtOnceWhileTheLineHoldsTheWrite) {
    auto* held = new CommandWriter;
    std::atomic<int> completions{0};
    held->completionCallback = [](const char*, std::uint32_t, void* context) {
        ++*static_cast<std::atomic<int>*>(context);
        return 0;
    };
    held->completionContext = &completions;
    composeHotStart(*held);
    ASSERT_TRUE(SimControl::commandOk("hold COM9"));
    ASSERT_EQ(held->start(port.handle), 1);
    winui::pumpDroppingQuitFor(300);

    const double start = ui::nowMs();
    EXPECT_EQ(held->stop(), 1);
    const double took = ui::nowMs() - start;
    std::printf("stop with the write held: %.1f ms\n", took);
    RecordProperty("held_write_stop_ms", std::to_string(took));
    EXPECT_LT(took, 1000.0) << "stop waited for the held write";
    EXPECT_EQ(held->busy.load(), 0);
    // Overwritten and freed: a thread still writing must not read either.
    std::memset(held->buffer, 'X', sizeof held->buffer);
    delete held;
    port.close();  // the port's own handle goes too

    ASSERT_TRUE(SimControl::commandOk("release COM9"));
    EXPECT_TRUE(
        winui::pumpDroppingQuit([&] { return ui::threadsInProcess() == threadsBefore - 1; }, 8000))
        << "the writer thread never ended";  // the port's reader has ended as well
    winui::pumpDroppingQuitFor(200);
    EXPECT_EQ(completions.load(), 0) << "reported after stop";
    EXPECT_TRUE(winui::pumpDroppingQuit([] { return SimControl::status("COM9", "open") == "0"; }, 3000))
        << "the writer's handle of the device outlived its thread";
    const std::string received = SimControl::received("COM9");
    EXPECT_EQ(received.find('X'), std::string::npos) << "freed bytes were written";
    if constexpr (kPocketPc) {
        // Closing the device aborts the write, as on Windows CE.
        EXPECT_EQ(received, "");
    } else {
        // Wine cannot abort it: the held write may still go out when the line flows, whole.
        EXPECT_TRUE(received.empty() || received == kHotStartBytes) << received;
    }
}

}  // namespace
