#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "device/BoundedWriter.h"
#include "support/WaitUntil.h"

using irt::test::GenerousWait;
using irt::test::WaitUntil;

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
    // Writes the device takes get a deadline no loaded machine reaches.
    EXPECT_TRUE(w.Write({0}, GenerousWait));
    auto start = Clock::now();
    EXPECT_FALSE(w.Write({1}, milliseconds(300)));
    auto took = Clock::now() - start;
    EXPECT_GE(took, milliseconds(250));
    EXPECT_LT(took, milliseconds(300) + GenerousWait / 3) << "the deadline ended the write";
    start = Clock::now();
    EXPECT_FALSE(w.Write({0}, GenerousWait)) << "the stuck write still holds the device";
    EXPECT_LT(Clock::now() - start, GenerousWait / 3) << "refused at once, not at its deadline";
    EXPECT_EQ(calls.load(), 2);
    release.set_value();
    EXPECT_TRUE(WaitUntil([&] { return w.Write({0}, GenerousWait); }));
    EXPECT_EQ(calls.load(), 3);
    EXPECT_FALSE(w.Write({2}, GenerousWait)) << "a failed write";
    EXPECT_TRUE(w.Write({0}, GenerousWait));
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
