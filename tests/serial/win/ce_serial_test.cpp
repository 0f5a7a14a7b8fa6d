// The stand-in for the Windows CE serial driver: a read without time-outs waits for its byte,
// and releasing the handle's reads ends a waiting read at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "celayer/win/ce_serial.h"
#include "tests/serial/win/ui_helpers.h"
#include "tests/support/win/sim_control.h"

namespace {

class CeSerial : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_BED();
        ASSERT_TRUE(SimControl::reset());
        device = ceCreateFile(TEXT("COM2:"), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr);
        ASSERT_NE(device, INVALID_HANDLE_VALUE);
        COMMTIMEOUTS none = {};
        ASSERT_TRUE(ceSetCommTimeouts(device, &none));
    }
    void TearDown() override {
        if (device != INVALID_HANDLE_VALUE) ceCloseHandle(device);
    }
    HANDLE device = INVALID_HANDLE_VALUE;
};

// Reads one byte on a thread of its own while the test thread watches. The plain fields byte and
// got may be looked at only once finished is 1, because finished is stored last.
struct WaitingRead {
    std::atomic<int> finished{0};
    std::atomic<int> result{-1};
    std::atomic<DWORD> error{0};
    std::atomic<double> endedAt{0};
    char byte = 0;
    DWORD got = 0;
    // Declared last because members are initialised in this order: the thread starts at once and
    // writes to the fields above.
    std::thread thread;
    explicit WaitingRead(HANDLE device)
        : thread([this, device] {
              BOOL ok = ceReadFile(device, &byte, 1, &got);
              // Taken before any other call can overwrite the thread's last error.
              error = GetLastError();
              endedAt = ui::nowMs();
              result = ok ? 1 : 0;
              finished = 1;
          }) {}
    ~WaitingRead() {
        // Waits as long as the read does, so a byte, a release or a lost device must end the read
        // first. As a local of the test, this object is gone before TearDown closes the handle.
        if (thread.joinable()) thread.join();
    }
};

TEST_F(CeSerial, ReadWithoutTimeOutsWaitsForItsByte) {
    WaitingRead read(device);
    Sleep(500);
    EXPECT_EQ(read.finished.load(), 0) << "the read returned without a byte";
    ASSERT_TRUE(SimControl::feed("COM2", "$"));
    ASSERT_TRUE(winui::pumpDroppingQuit([&] { return read.finished.load() == 1; }, 5000));
    EXPECT_EQ(read.result.load(), 1);
    EXPECT_EQ(read.got, 1u);
    EXPECT_EQ(read.byte, '$');
}

TEST_F(CeSerial, ReleaseEndsAWaitingReadAtOnceAndEveryLaterOne) {
    WaitingRead read(device);
    Sleep(300);
    ASSERT_EQ(read.finished.load(), 0);
    // Taken before the call, so the measured time includes the release itself. The end is stamped
    // on the reading thread, which keeps the test's own polling out of it.
    const double releasedAt = ui::nowMs();
    ceReleaseReads(device);
    ASSERT_TRUE(winui::pumpDroppingQuit([&] { return read.finished.load() == 1; }, 5000));
    const double took = read.endedAt.load() - releasedAt;
    std::printf("a waiting read ended %.1f ms after the release\n", took);
    EXPECT_LT(took, 1000.0);
    EXPECT_EQ(read.result.load(), 0);
    EXPECT_EQ(read.error.load(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));

    char byte;
    // Starts at 7 so that a 0 afterwards shows the failed read did set the count. No second
    // release is made: the first one still holds.
    DWORD got = 7;
    EXPECT_FALSE(ceReadFile(device, &byte, 1, &got));
    EXPECT_EQ(got, 0u);
}

// How often the wineserver has slept and been woken (its voluntary context switches): each
// request from any process of the prefix wakes it. Wine opens a file in the wineserver, so
// /proc/self is the wineserver's own. -1 when it cannot be read.
long wineserverWakes() {
    HANDLE file = CreateFileA("Z:\\proc\\self\\status", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    std::string text;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
    CloseHandle(file);
    const char* field = "\nvoluntary_ctxt_switches:";
    const std::size_t at = text.find(field);
    return at == std::string::npos ? -1 : std::atol(text.c_str() + at + std::strlen(field));
}

// A silent line costs nothing: a waiting read sleeps until its byte comes, where a read that
// looked every few milliseconds (a round trip to the window system each time: 50 looks a
// second wake the wineserver about 90 times) would drain a handheld's battery. The prefix's
// other processes wake the wineserver too, steadily; that is measured first and set apart.
TEST_F(CeSerial, AReadWaitingOnASilentLineSleeps) {
    const long quietBegin = wineserverWakes();
    Sleep(1000);
    const long background = wineserverWakes() - quietBegin;
    ASSERT_GE(quietBegin, 0) << "cannot read the wineserver's status";

    WaitingRead read(device);
    Sleep(300);
    const long before = wineserverWakes();
    Sleep(1000);
    const long during = wineserverWakes() - before;
    const bool stillWaiting = read.finished.load() == 0;
    ceReleaseReads(device);
    ASSERT_TRUE(winui::pumpDroppingQuit([&] { return read.finished.load() == 1; }, 5000));
    EXPECT_TRUE(stillWaiting) << "the read returned on a silent line";
    std::printf("the wineserver woke %ld times in a second of a waiting read, %ld in one without\n", during,
                background);
    EXPECT_LE(during - background, 20) << "the waiting read woke the wineserver " << during - background
                                       << " times more in a second of silence";
}

// On Windows CE a read on a device that has gone away fails; it must not wait on for ever.
TEST_F(CeSerial, AWaitingReadFailsWhenTheDeviceGoesAway) {
    WaitingRead read(device);
    Sleep(300);
    ASSERT_EQ(read.finished.load(), 0);
    ASSERT_TRUE(SimControl::commandOk("vanish COM2"));
    // The outcome is only stored here; asserting at once could leave the test with the read still
    // waiting, and the destructor's join would hang.
    const bool failed = winui::pumpDroppingQuit([&] { return read.finished.load() == 1; }, 3000);
    ceReleaseReads(device);  // so that the reading thread ends whatever happened
    ASSERT_TRUE(failed) << "the read still waits on a device that is gone";
    EXPECT_EQ(read.result.load(), 0);
    EXPECT_EQ(read.got, 0u);
}

// A write without time-outs waits while the receiver holds its input; an abort ends it as
// closing the device does on Windows CE, and the next write goes out whole once the line flows.
TEST_F(CeSerial, AWaitingWriteWaitsForTheLineAndAnAbortEndsIt) {
    const std::string command = "$PSRF108,01*03\r\n";
    ASSERT_TRUE(SimControl::commandOk("hold COM2"));
    std::atomic<int> finished{0}, result{-1};
    std::atomic<DWORD> error{0}, written{99};
    // No ASSERT may stand between here and the join: leaving the test with a joinable std::thread
    // terminates the whole program.
    std::thread writing([&] {
        DWORD sent = 99;
        BOOL ok = ceWriteFile(device, command.data(), static_cast<DWORD>(command.size()), &sent);
        error = GetLastError();
        written = sent;
        result = ok ? 1 : 0;
        finished = 1;
    });
    Sleep(500);
    EXPECT_EQ(finished.load(), 0) << "the write gave up while the line was held";
    ceAbortWrites(device);
    const bool ended = winui::pumpDroppingQuit([&] { return finished.load() == 1; }, 3000);
    if (!ended) {  // let the thread out
        ceCloseHandle(device);
        // Keeps TearDown from closing the same handle again.
        device = INVALID_HANDLE_VALUE;
    }
    writing.join();
    ASSERT_TRUE(ended) << "the abort did not end the write";
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(error.load(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    EXPECT_EQ(written.load(), 0u);

    ASSERT_TRUE(SimControl::commandOk("release COM2"));
    DWORD sent = 0;
    // Unlike the release of reads, an abort does not last: the same handle writes again. The
    // receiver must then hold exactly these 16 bytes, so nothing of the aborted write may have
    // reached it.
    EXPECT_TRUE(ceWriteFile(device, command.data(), static_cast<DWORD>(command.size()), &sent));
    EXPECT_EQ(sent, command.size());
    ASSERT_TRUE(SimControl::waitForReceivedBytes("COM2", command.size()));
    EXPECT_EQ(SimControl::received("COM2"), command);
}

TEST_F(CeSerial, OtherTimeOutsAreAppliedAsGiven) {
    // For one byte the read's total time-out is 100 * 1 + 100 = 200 ms; the interval time-out
    // starts only with a first byte. Running out of time counts as success with 0 bytes. The
    // elapsed time is printed, not checked.
    COMMTIMEOUTS some = {100, 100, 100, 100, 100};
    ASSERT_TRUE(ceSetCommTimeouts(device, &some));
    char byte;
    DWORD got = 7;
    const double start = ui::nowMs();
    EXPECT_TRUE(ceReadFile(device, &byte, 1, &got));
    EXPECT_EQ(got, 0u) << "an idle read with time-outs returns empty";
    std::printf("idle read with 100 ms time-outs returned after %.1f ms\n", ui::nowMs() - start);
}

// Needs no device, so it runs without the test bed too. Lower numbers are more urgent, and a
// number outside the range, such as 42, falls back to normal.
TEST(CeThreadPriority, MapsWindowsCePrioritiesOntoWin32) {
    EXPECT_EQ(ceToWin32ThreadPriority(0), THREAD_PRIORITY_TIME_CRITICAL);
    EXPECT_EQ(ceToWin32ThreadPriority(1), THREAD_PRIORITY_HIGHEST);
    EXPECT_EQ(ceToWin32ThreadPriority(2), THREAD_PRIORITY_ABOVE_NORMAL);
    EXPECT_EQ(ceToWin32ThreadPriority(kCeThreadPriorityNormal), THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(ceToWin32ThreadPriority(kCeThreadPriorityBelowNormal), THREAD_PRIORITY_BELOW_NORMAL);
    EXPECT_EQ(ceToWin32ThreadPriority(5), THREAD_PRIORITY_LOWEST);
    EXPECT_EQ(ceToWin32ThreadPriority(7), THREAD_PRIORITY_IDLE);
    EXPECT_EQ(ceToWin32ThreadPriority(42), THREAD_PRIORITY_NORMAL);
}

}  // namespace
