#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "serial/callback_pair.h"

namespace {

using Callback = int (*)(int);
int first(int) { return 1; }
int second(int) { return 2; }

TEST(CallbackPair, StartsEmptyAndReturnsWhatWasPublished) {
    CallbackPair<Callback> pair;
    Callback c = &first;
    void* x = &c;
    pair.read(c, x);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(x, nullptr);
    int context = 0;
    pair.publish(&second, &context);
    pair.read(c, x);
    EXPECT_EQ(c, &second);
    EXPECT_EQ(x, &context);
}

// One thread switches between two pairs as fast as it can while another reads: every pair
// read must be one that was published, never a callback with the other one's context.
TEST(CallbackPair, ReaderNeverSeesAMixedPair) {
    CallbackPair<Callback> pair;
    int contextA = 0, contextB = 0;
    pair.publish(&first, &contextA);
    std::atomic<bool> finished{false};
    std::thread writer([&] {
        for (int i = 0; i < 200000; ++i) {
            if (i % 2) {
                pair.publish(&first, &contextA);
            } else {
                pair.publish(&second, &contextB);
            }
        }
        finished = true;
    });
    long mixed = 0, reads = 0;
    while (!finished) {
        Callback c;
        void* x;
        pair.read(c, x);
        ++reads;
        if (!((c == &first && x == &contextA) || (c == &second && x == &contextB))) ++mixed;
    }
    writer.join();
    EXPECT_EQ(mixed, 0) << "out of " << reads << " reads";
}

}  // namespace
