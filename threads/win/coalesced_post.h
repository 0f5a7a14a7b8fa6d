// How a worker thread tells a window of the user-interface thread that something is waiting
// for it, without ever waiting itself: it posts one message, and while that message is on its
// way, later news folds into it (the engine's relay of fixes, the NMEA port's "lines
// arrived"). A thread that sent a message per line or fix would fall behind the line.
#pragma once

#include <windows.h>

#include <atomic>

// One message, `message` with `wParam`, at most one of it on its way at a time.
//
// The sender makes its news readable first (under its own lock, or in atomics), then calls
// post. The receiver, on the window's thread, calls clear first and only then reads the news.
// In that order no news is lost: a post whose exchange comes before the clear finds a message
// still on its way, and the receiver's clear, an acquire reading the sender's release, makes
// all the sender wrote before it visible to the reads that follow; a post whose exchange comes
// after the clear finds the flag down and posts a message of its own. (Read first and clear
// after, and news written between the two would find the flag up, post nothing, and wait for
// the next post.) A receiver may clear when it has taken the news for reasons of its own, not
// only on the message: a message still queued then finds nothing new, which it must allow.
class CoalescedPost {
public:
    explicit CoalescedPost(UINT message, WPARAM wParam = 0) : message(message), wParam(wParam) {}

    CoalescedPost(const CoalescedPost&) = delete;
    CoalescedPost& operator=(const CoalescedPost&) = delete;

    // Sender: posts the message to `window` unless one is on its way; true when this call
    // posted it. When the queue refuses it, the flag goes down again, so the next post tries
    // afresh rather than leaving the receiver waiting for a message that never comes.
    bool post(HWND window) {
        if (posted.exchange(true, std::memory_order_acq_rel)) return false;
        if (PostMessage(window, message, wParam, 0)) return true;
        posted.store(false, std::memory_order_release);
        return false;
    }

    // Receiver: the message has arrived (or the news is being taken anyway); the next post
    // sends a new one. Before reading the news, see above.
    void clear() { posted.exchange(false, std::memory_order_acq_rel); }

    // Whether a message is on its way (or the news it brings not yet taken).
    bool pending() const { return posted.load(std::memory_order_acquire); }

private:
    const UINT message;
    const WPARAM wParam;
    std::atomic<bool> posted{false};
};
