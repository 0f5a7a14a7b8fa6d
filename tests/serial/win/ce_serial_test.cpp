// The stand-in for the Windows CE serial driver: a read without time-outs waits for its byte,
// and releasing the handle's reads ends a waiting read at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "celayer/ce_serial.h"
#include "tests/serial/win/ui_helpers.h"
#include "tests/support/sim_control.h"

namespace {

class CeSerial : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_BED();
        ASSERT_TRUE(SimControl::reset());
        device = CreateFileA("COM2:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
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

struct WaitingRead {
    std::atomic<int> finished{0};
    std::atomic<int> result{-1};
    std::atomic<DWORD> error{0};
    std::atomic<double> endedAt{0};
    char byte = 0;
    DWORD got = 0;
    std::thread thread;
    explicit WaitingRead(HANDLE device)
        : thread([this, device] {
              BOOL ok = ceReadFile(device, &byte, 1, &got);
              error = GetLastError();
              endedAt = ui::nowMs();
              result = ok ? 1 : 0;
              finished = 1;
          }) {}
    ~WaitingRead() {
        if (thread.joinable()) thread.join();
    }
};

TEST_F(CeSerial, ReadWithoutTimeOutsWaitsForItsByte) {
    WaitingRead read(device);
    Sleep(500);
    EXPECT_EQ(read.finished.load(), 0) << "the read returned without a byte";
    ASSERT_TRUE(SimControl::feed("COM2", "$"));
    ASSERT_TRUE(ui::pumpUntil([&] { return read.finished.load() == 1; }, 5000));
    EXPECT_EQ(read.result.load(), 1);
    EXPECT_EQ(read.got, 1u);
    EXPECT_EQ(read.byte, '$');
}

TEST_F(CeSerial, ReleaseEndsAWaitingReadAtOnceAndEveryLaterOne) {
    WaitingRead read(device);
    Sleep(300);
    ASSERT_EQ(read.finished.load(), 0);
    const double releasedAt = ui::nowMs();
    ceReleaseReads(device);
    ASSERT_TRUE(ui::pumpUntil([&] { return read.finished.load() == 1; }, 5000));
    const double took = read.endedAt.load() - releasedAt;
    std::printf("a waiting read ended %.1f ms after the release\n", took);
    EXPECT_LT(took, 1000.0);
    EXPECT_EQ(read.result.load(), 0);
    EXPECT_EQ(read.error.load(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));

    char byte;
    DWORD got = 7;
    EXPECT_FALSE(ceReadFile(device, &byte, 1, &got));
    EXPECT_EQ(got, 0u);
}

TEST_F(CeSerial, OtherTimeOutsAreAppliedAsGiven) {
    COMMTIMEOUTS some = {100, 100, 100, 100, 100};
    ASSERT_TRUE(ceSetCommTimeouts(device, &some));
    char byte;
    DWORD got = 7;
    const double start = ui::nowMs();
    EXPECT_TRUE(ceReadFile(device, &byte, 1, &got));
    EXPECT_EQ(got, 0u) << "an idle read with time-outs returns empty";
    std::printf("idle read with 100 ms time-outs returned after %.1f ms\n", ui::nowMs() - start);
}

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
