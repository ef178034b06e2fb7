// The program leaving while history saves exist: finished saves are joined, a
// bounded wait reports the ones still running, and exit never aborts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include "codedata/History.h"
#include "codedata/CodedataFixtures.h"
#include "support/WaitUntil.h"

namespace irt::test {
namespace {

TEST(HistoryExit, AFinishedSaveNeverAbortsTheExit) {
    EXPECT_EXIT(
        {
            std::promise<void> ended;
            StartHistorySave(TCurrCodeInfo{}, [&](THistorySaveResult) { ended.set_value(); });
            ended.get_future().wait();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(HistoryExit, BoundedWaitJoinsFinishedSaves) {
    std::promise<void> ended;
    StartHistorySave(TCurrCodeInfo{}, [&](THistorySaveResult) { ended.set_value(); });
    ended.get_future().wait();
    EXPECT_TRUE(WaitForHistorySaves(GenerousWait));
    EXPECT_TRUE(WaitForHistorySaves(std::chrono::milliseconds(0))) << "nothing is left to wait for";
}

} // namespace
} // namespace irt::test
