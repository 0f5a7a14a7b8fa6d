// The one message a worker keeps on its way to a window of the user-interface thread: real
// message-only windows, a real worker thread posting while this thread takes the news.
#include <gtest/gtest.h>

#include <atomic>

#include "threads/win/coalesced_post.h"
#include "threads/win/message_window.h"

namespace {

constexpr UINT kNews = WM_APP + 5;

// What the receiving window saw: the messages, and the news read at the last of them.
struct Receiver {
    CoalescedPost* notice = nullptr;
    const std::atomic<long>* news = nullptr;
    long messages = 0;
    long seen = 0;
    WPARAM lastWParam = 0;
};

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kNews) {
        if (auto* r = reinterpret_cast<Receiver*>(GetWindowLongPtr(window, GWLP_USERDATA))) {
            ++r->messages;
            r->lastWParam = wParam;
            // The receiver's order: clear, then read.
            if (r->notice) r->notice->clear();
            if (r->news) r->seen = r->news->load();
        }
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

HWND makeWindow(Receiver& receiver) {
    static const MessageWindowClass windows(TEXT("OrbiskCoalescedPostTestClass"), &procedure);
    return windows.create(&receiver);
}

// Delivers what is queued for this thread now, and says how many messages that was.
int drainQueue() {
    int delivered = 0;
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessage(&message);
        ++delivered;
    }
    return delivered;
}

TEST(CoalescedPost, PostsOnceUntilClearedAndCarriesItsWParam) {
    Receiver receiver;
    HWND window = makeWindow(receiver);
    ASSERT_NE(window, nullptr);
    CoalescedPost notice(kNews, 7);

    EXPECT_FALSE(notice.pending());
    EXPECT_TRUE(notice.post(window));
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(notice.post(window)) << "post " << i;
    EXPECT_TRUE(notice.pending());
    EXPECT_EQ(drainQueue(), 1);
    EXPECT_EQ(receiver.messages, 1);
    EXPECT_EQ(receiver.lastWParam, 7u);

    // Not cleared: the news is not taken yet, so nothing more goes out.
    EXPECT_FALSE(notice.post(window));
    EXPECT_EQ(drainQueue(), 0);

    notice.clear();
    EXPECT_FALSE(notice.pending());
    EXPECT_TRUE(notice.post(window));
    EXPECT_EQ(drainQueue(), 1);
    EXPECT_EQ(receiver.messages, 2);
    releaseMessageWindow(window);
}

// A post the queue refuses (here: to a window that is gone) leaves the flag down, so the next
// post goes out instead of waiting for a message that never comes.
TEST(CoalescedPost, APostTheQueueRefusesIsTriedAgainByTheNext) {
    Receiver gone;
    HWND dead = makeWindow(gone);
    ASSERT_NE(dead, nullptr);
    DestroyWindow(dead);
    CoalescedPost notice(kNews);
    EXPECT_FALSE(notice.post(dead));
    EXPECT_FALSE(notice.pending());

    Receiver receiver;
    HWND window = makeWindow(receiver);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(notice.post(window));
    EXPECT_EQ(drainQueue(), 1);
    EXPECT_EQ(receiver.messages, 1);
    releaseMessageWindow(window);
}

// A worker writes news and posts, as fast as it can, while this thread takes each message:
// clear, then read. Once the worker is done and the queue is empty, the receiver has seen the
// last news, and far fewer messages came than posts were made.
constexpr long kNewsRounds = 200000;

TEST(CoalescedPost, NoNewsIsLostWhileTheReceiverClears) {
    struct Worker {
        HWND window;
        CoalescedPost* notice;
        std::atomic<long> news{0};
        static DWORD WINAPI run(void* p) {
            auto* w = static_cast<Worker*>(p);
            for (long i = 1; i <= kNewsRounds; ++i) {
                w->news.store(i, std::memory_order_relaxed);
                w->notice->post(w->window);
            }
            return 0;
        }
    };
    Receiver receiver;
    HWND window = makeWindow(receiver);
    ASSERT_NE(window, nullptr);
    CoalescedPost notice(kNews);
    Worker worker{window, &notice};
    receiver.notice = &notice;
    receiver.news = &worker.news;

    HANDLE thread = CreateThread(nullptr, 0, &Worker::run, &worker, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    while (WaitForSingleObject(thread, 0) == WAIT_TIMEOUT) drainQueue();
    CloseHandle(thread);
    drainQueue();

    EXPECT_EQ(receiver.seen, kNewsRounds);
    EXPECT_FALSE(notice.pending());
    EXPECT_GT(receiver.messages, 0);
    EXPECT_LT(receiver.messages, kNewsRounds);
    releaseMessageWindow(window);
}

}  // namespace
