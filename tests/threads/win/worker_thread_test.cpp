// The worker thread that the serial reader and the command writer run on: real threads, and
// real windows for the messages a worker sends to its owner's thread.
#include <gtest/gtest.h>

#include <atomic>

#include "base/variant.h"
#include "tests/serial/win/ui_helpers.h"
#include "threads/win/worker_thread.h"

namespace {

// The program runs its workers at Windows CE priority 4 (below normal) on Pocket PC, which
// Win32 calls THREAD_PRIORITY_BELOW_NORMAL; the desktop program leaves them at normal.
constexpr int kCeBelowNormal = 4;
constexpr int kExpectedWin32Priority =
    kPocketPc ? THREAD_PRIORITY_BELOW_NORMAL : THREAD_PRIORITY_NORMAL;

// What a worker saw of itself at its first instruction.
struct FirstLook {
    WorkerThread* worker = nullptr;
    std::atomic<int> priority{THREAD_PRIORITY_ERROR_RETURN};
    std::atomic<bool> knewItself{false};
    std::atomic<bool> ran{false};
    static DWORD WINAPI run(void* p) {
        auto* f = static_cast<FirstLook*>(p);
        f->priority = GetThreadPriority(GetCurrentThread());
        f->knewItself = f->worker->isCurrent();
        f->ran = true;
        return 0;
    }
};

TEST(WorkerThread, RunsKnownAndAtTheProgramsPriorityFromItsFirstInstruction) {
    WorkerThread worker;
    FirstLook look;
    look.worker = &worker;
    ASSERT_TRUE(worker.start(&FirstLook::run, &look, kCeBelowNormal));
    EXPECT_TRUE(worker.held());
    EXPECT_FALSE(worker.isCurrent());
    EXPECT_TRUE(worker.join());
    EXPECT_TRUE(look.ran.load());
    EXPECT_EQ(look.priority.load(), kExpectedWin32Priority);
    EXPECT_TRUE(look.knewItself.load()) << "the thread ran before it was known";
    EXPECT_FALSE(worker.held());
    EXPECT_EQ(worker.handle(), nullptr);
}

// A worker whose first line is sent to a window of the owner's thread and answered there.
struct Sender {
    HWND list;
    HANDLE release;
    std::atomic<int> sent{0};
    static DWORD WINAPI run(void* p) {
        auto* s = static_cast<Sender*>(p);
        for (int i = 0; i < 20; ++i) {
            SendMessage(s->list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TEXT("line")));
            ++s->sent;
        }
        if (s->release) WaitForSingleObject(s->release, 10000);
        return 0;
    }
};

TEST(WorkerThread, JoinServesWhatTheWorkerSendsToTheJoiningThread) {
    ui::LogList log;
    WorkerThread worker;
    Sender sender{log.list(), nullptr};
    ASSERT_TRUE(worker.start(&Sender::run, &sender, kCeBelowNormal));
    // Nothing here pumps: only the join itself can answer the sends.
    EXPECT_TRUE(worker.join());
    EXPECT_EQ(sender.sent.load(), 20);
    EXPECT_EQ(log.count(), 20);
    EXPECT_FALSE(worker.held());
}

TEST(WorkerThread, ABoundedJoinKeepsAThreadThatRunsOnAndReleaseLetsItGo) {
    ui::LogList log;
    HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    WorkerThread worker;
    Sender sender{log.list(), release};
    ASSERT_TRUE(worker.start(&Sender::run, &sender, kCeBelowNormal));
    EXPECT_FALSE(worker.join(100));
    EXPECT_EQ(log.count(), 20) << "the bounded join served the sends too";
    EXPECT_TRUE(worker.held());
    EXPECT_FALSE(worker.start(&Sender::run, &sender, kCeBelowNormal)) << "one thread at a time";

    HANDLE thread = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), worker.handle(), GetCurrentProcess(), &thread,
                                SYNCHRONIZE, FALSE, 0));
    worker.release();
    EXPECT_FALSE(worker.held());
    EXPECT_TRUE(worker.join()) << "nothing held, nothing to wait for";
    // Let go, the thread runs on to its end by itself.
    EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(release);
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    CloseHandle(thread);
    CloseHandle(release);
}

// Stopped from its own thread, as a callback stops the worker it runs on: the join returns at
// once and keeps the thread for a join from elsewhere; a worker object deleted on its own
// thread lets the thread go.
struct SelfStopper {
    WorkerThread* worker;
    std::atomic<bool> joinReturned{false};
    std::atomic<bool> joinResult{true};
    std::atomic<bool> stillHeld{false};
    static DWORD WINAPI run(void* p) {
        auto* s = static_cast<SelfStopper*>(p);
        s->joinResult = s->worker->join();
        s->stillHeld = s->worker->held();
        s->joinReturned = true;
        return 0;
    }
    static DWORD WINAPI runAndDelete(void* p) {
        auto* s = static_cast<SelfStopper*>(p);
        delete s->worker;
        s->joinReturned = true;
        return 0;
    }
};

TEST(WorkerThread, StoppedFromItsOwnThreadItReturnsAtOnceWithoutWaitingForItself) {
    WorkerThread worker;
    SelfStopper stopper{&worker};
    ASSERT_TRUE(worker.start(&SelfStopper::run, &stopper, kCeBelowNormal));
    HANDLE thread = worker.handle();
    // A join that waited for itself would never end; the bound turns that into a failure.
    if (WaitForSingleObject(thread, 5000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the worker waited for itself";
        worker.release();  // it never ends; the process's end takes it
        return;
    }
    EXPECT_TRUE(stopper.joinReturned.load());
    EXPECT_FALSE(stopper.joinResult.load());
    EXPECT_TRUE(stopper.stillHeld.load());
    EXPECT_TRUE(worker.join());
    EXPECT_FALSE(worker.held());
}

TEST(WorkerThread, DeletedOnItsOwnThreadItLetsTheThreadGo) {
    const int threadsBefore = ui::threadsInProcess();
    auto* worker = new WorkerThread;
    SelfStopper stopper{worker};
    ASSERT_TRUE(worker->start(&SelfStopper::runAndDelete, &stopper, kCeBelowNormal));
    const DWORD start = GetTickCount();
    while (ui::threadsInProcess() != threadsBefore && GetTickCount() - start < 5000) Sleep(5);
    EXPECT_TRUE(stopper.joinReturned.load()) << "the worker waited for itself";
    EXPECT_EQ(ui::threadsInProcess(), threadsBefore);
}

}  // namespace
