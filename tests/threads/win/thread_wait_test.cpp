// Waiting for a thread that is sending to a window of the waiting thread.
#include <gtest/gtest.h>

#include <atomic>

#include "tests/serial/win/ui_helpers.h"
#include "threads/win/message_window.h"
#include "threads/win/thread_wait.h"

namespace {

struct Sender {
    HWND list;
    std::atomic<int> sent{0};
    static DWORD WINAPI run(void* p) {
        auto* s = static_cast<Sender*>(p);
        for (int i = 0; i < 50; ++i) {
            SendMessage(s->list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TEXT("line")));
            ++s->sent;
        }
        return 0;
    }
};

TEST(ThreadWait, ServesTheSendsOfTheThreadItWaitsFor) {
    ui::LogList log;
    Sender sender{log.list()};
    HANDLE thread = CreateThread(nullptr, 0, &Sender::run, &sender, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // A plain WaitForSingleObject here would never return: the thread waits for this one.
    EXPECT_TRUE(waitForThreadServingMessages(thread));
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    EXPECT_EQ(sender.sent.load(), 50);
    EXPECT_EQ(log.count(), 50);
    CloseHandle(thread);
}

TEST(ThreadWait, LeavesPostedMessagesQueued) {
    ui::LogList log;
    PostThreadMessage(GetCurrentThreadId(), WM_APP + 7, 0, 0);
    Sender sender{log.list()};
    HANDLE thread = CreateThread(nullptr, 0, &Sender::run, &sender, 0, nullptr);
    ASSERT_TRUE(waitForThreadServingMessages(thread));
    MSG message;
    EXPECT_TRUE(PeekMessage(&message, nullptr, WM_APP + 7, WM_APP + 7, PM_REMOVE));
    CloseHandle(thread);
}

// A send already pending when the wait begins, and already seen by a look at the queue that
// did not deliver it, is served too. The sender gives up after five seconds, so a wait that
// missed it would end only then, with the send unserved.
TEST(ThreadWait, ServesASendThatWasPendingAndSeenBeforeTheWait) {
    ui::LogList log;
    struct Late {
        HWND list;
        std::atomic<bool> served{false};
        static DWORD WINAPI run(void* p) {
            auto* s = static_cast<Late*>(p);
            DWORD_PTR result = 0;
            s->served = SendMessageTimeout(s->list, LB_ADDSTRING, 0,
                                           reinterpret_cast<LPARAM>(TEXT("line")), SMTO_NORMAL,
                                           5000, &result) != 0;
            return 0;
        }
    } late{log.list()};
    HANDLE thread = CreateThread(nullptr, 0, &Late::run, &late, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    const DWORD start = GetTickCount();
    while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) && GetTickCount() - start < 3000)
        Sleep(1);
    EXPECT_TRUE(waitForThreadServingMessages(thread));
    EXPECT_TRUE(late.served.load());
    EXPECT_EQ(log.count(), 1);
    CloseHandle(thread);
}

TEST(ThreadWait, RefusesANullHandle) { EXPECT_FALSE(waitForThreadServingMessages(nullptr)); }

// An event set by a thread that first sends to a window of the waiting thread (as the scan's
// probe port does before it signals a fix): the send is served and the wait tells the three
// ends apart.
TEST(ThreadWait, AnEventWaitServesSendsAndTellsSignalledFromTimedOutAndFailed) {
    EXPECT_EQ(waitForObjectServingMessages(nullptr, 100), ServedWait::Failed);
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(waitForObjectServingMessages(event, 50), ServedWait::TimedOut);

    ui::LogList log;
    struct Signaller {
        HWND list;
        HANDLE event;
        static DWORD WINAPI run(void* p) {
            auto* s = static_cast<Signaller*>(p);
            SendMessage(s->list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TEXT("line")));
            SetEvent(s->event);
            return 0;
        }
    } signaller{log.list(), event};
    HANDLE thread = CreateThread(nullptr, 0, &Signaller::run, &signaller, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(waitForObjectServingMessages(event, 5000), ServedWait::Signalled);
    EXPECT_EQ(log.count(), 1);
    EXPECT_TRUE(waitForThreadServingMessages(thread, 5000));
    CloseHandle(thread);
    CloseHandle(event);
}

// A bounded wait gives up on a thread that runs on, still serving what is sent meanwhile.
TEST(ThreadWait, ABoundedWaitReturnsFalseWhileTheThreadRunsOn) {
    ui::LogList log;
    HANDLE stop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    struct Lingerer {
        HWND list;
        HANDLE stop;
        static DWORD WINAPI run(void* p) {
            auto* l = static_cast<Lingerer*>(p);
            SendMessage(l->list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TEXT("line")));
            WaitForSingleObject(l->stop, 10000);
            return 0;
        }
    } lingerer{log.list(), stop};
    HANDLE thread = CreateThread(nullptr, 0, &Lingerer::run, &lingerer, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    const double start = ui::nowMs();
    EXPECT_FALSE(waitForThreadServingMessages(thread, 100));
    const double took = ui::nowMs() - start;
    EXPECT_GE(took, 90.0);
    EXPECT_LT(took, 2000.0) << "the bound was not kept";
    EXPECT_EQ(log.count(), 1);
    SetEvent(stop);
    EXPECT_TRUE(waitForThreadServingMessages(thread, 5000));
    CloseHandle(thread);
    CloseHandle(stop);
}

// A wait for another thread's progress, begun inside a message that very thread sent (as the
// engine's close can be, from a handler of the reader's sends): the sender is answered first,
// its further sends are served, and the wait ends once the condition clears, woken by the
// event the thread sets or, without one, by its own rechecks. The condition gives up after
// five seconds, so a wait that held the sender shows as a progress never made.
constexpr UINT kBeginWait = WM_APP + 9;

struct Progressing {
    HWND waiter;
    HWND list;
    HANDLE wake;
    std::atomic<bool> done{false};
    bool doneSeen = false;
    static DWORD WINAPI run(void* p) {
        auto* s = static_cast<Progressing*>(p);
        SendMessage(s->waiter, kBeginWait, 0, 0);
        for (int i = 0; i < 3; ++i)
            SendMessage(s->list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TEXT("line")));
        s->done = true;
        if (s->wake) SetEvent(s->wake);
        return 0;
    }
};

LRESULT CALLBACK waitingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kBeginWait) return DefWindowProc(window, message, wParam, lParam);
    auto* s = reinterpret_cast<Progressing*>(GetWindowLongPtr(window, GWLP_USERDATA));
    const double start = ui::nowMs();
    waitServingMessagesWhile([&] { return !s->done && ui::nowMs() - start < 5000; }, s->wake, 50);
    s->doneSeen = s->done;
    return 0;
}

TEST(ThreadWait, AWaitForProgressAnswersItsSenderAndServesItsSends) {
    static const MessageWindowClass windows(TEXT("OrbiskThreadWaitTestClass"), &waitingProcedure);
    const struct {
        const char* name;
        bool withEvent;
    } cases[] = {{"woken by the event", true}, {"without an event", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::LogList log;
        Progressing progressing{nullptr, log.list(),
                                c.withEvent ? CreateEvent(nullptr, TRUE, FALSE, nullptr) : nullptr};
        if (c.withEvent) {
            ASSERT_NE(progressing.wake, nullptr);
        }
        progressing.waiter = windows.create(&progressing);
        ASSERT_NE(progressing.waiter, nullptr);
        HANDLE thread = CreateThread(nullptr, 0, &Progressing::run, &progressing, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        EXPECT_TRUE(waitForThreadServingMessages(thread, 10000));
        EXPECT_TRUE(progressing.doneSeen);
        EXPECT_EQ(log.count(), 3);
        CloseHandle(thread);
        releaseMessageWindow(progressing.waiter);
        if (progressing.wake) CloseHandle(progressing.wake);
    }
}

}  // namespace
