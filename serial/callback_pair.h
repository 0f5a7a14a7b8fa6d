// A callback and its context, written by one thread while another calls through them.
//
// The reader thread must never combine a new callback with an old context or the other way
// round. A sequence counter around the two stores lets the reader take a copy of both that
// belongs together, without a lock and without ever waiting on the writer: a reader that
// overlaps a change reads again.
#pragma once

#include <atomic>

template <class Callback>
class CallbackPair {
public:
    void publish(Callback callback, void* context) {
        // Writers are serialised against each other by claiming an even count.
        unsigned seen = sequence.load(std::memory_order_relaxed);
        for (;;) {
            if (seen & 1u) {
                seen = sequence.load(std::memory_order_relaxed);
                continue;
            }
            if (sequence.compare_exchange_weak(seen, seen + 1, std::memory_order_acquire,
                                               std::memory_order_relaxed))
                break;
        }
        std::atomic_thread_fence(std::memory_order_release);
        this->callback.store(callback, std::memory_order_relaxed);
        this->context.store(context, std::memory_order_relaxed);
        sequence.store(seen + 2, std::memory_order_release);
    }

    void read(Callback& callbackOut, void*& contextOut) const {
        for (;;) {
            unsigned before = sequence.load(std::memory_order_acquire);
            if (before & 1u) continue;
            Callback c = callback.load(std::memory_order_relaxed);
            void* x = context.load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (sequence.load(std::memory_order_relaxed) == before) {
                callbackOut = c;
                contextOut = x;
                return;
            }
        }
    }

    std::atomic<Callback> callback{nullptr};
    std::atomic<void*> context{nullptr};

private:
    std::atomic<unsigned> sequence{0};
};
