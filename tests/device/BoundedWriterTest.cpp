#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "device/BoundedWriter.h"

using namespace irt;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A device that does not take its report holds the write: the caller gets a
// failure at the deadline, and no further write is started until that one ends.
TEST(BoundedWriter, AWriteThatHangsFailsAtItsDeadline) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> calls{0};
    TBoundedWriter w([&](const Bytes& r) {
        ++calls;
        if (r[0] == 1) released.wait();
        return r[0] != 2;
    });
    EXPECT_TRUE(w.Write({0}, milliseconds(300)));
    auto start = Clock::now();
    EXPECT_FALSE(w.Write({1}, milliseconds(300)));
    auto took = Clock::now() - start;
    EXPECT_GE(took, milliseconds(250));
    EXPECT_LT(took, milliseconds(1000));
    start = Clock::now();
    EXPECT_FALSE(w.Write({0}, milliseconds(300))) << "the stuck write still holds the device";
    EXPECT_LT(Clock::now() - start, milliseconds(100));
    EXPECT_EQ(calls.load(), 2);
    release.set_value();
    for (int i = 0; i < 100 && !w.Write({0}, milliseconds(300)); ++i) std::this_thread::sleep_for(milliseconds(5));
    EXPECT_EQ(calls.load(), 3);
    EXPECT_FALSE(w.Write({2}, milliseconds(300))) << "a failed write";
    EXPECT_TRUE(w.Write({0}, milliseconds(300)));
}

TEST(BoundedWriter, EndsWhileAWriteIsStuck) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto w = std::make_unique<TBoundedWriter>([&](const Bytes&) {
        released.wait();
        return true;
    });
    EXPECT_FALSE(w->Write({1}, milliseconds(50)));
    std::thread later([&] {
        std::this_thread::sleep_for(milliseconds(50));
        release.set_value();
    });
    w.reset(); // waits for the write to end, then ends
    later.join();
}
