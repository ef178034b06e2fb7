// The update-install fuzz target starts from its seeds: for every shipped data
// name one seed holds a file that passes that name's loader check, so the fuzzer
// reaches each check of the install step and works on from a sound file.

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <set>
#include <string>

#include "online/UpdateInstall.h"
#include "online/UpdateList.h"
#include "platform/AtomicFile.h"
#include "support/TempDir.h"

namespace irt::test {
namespace {

TEST(UpdateInstallSeeds, EveryShippedNameHasASeedItsLoaderTakes) {
    TempDir dir;
    constexpr size_t shipped = std::size(ShippedDataNames);
    std::set<std::string> passed;
    const std::string corpus = std::string(IRT_TESTS_DIR) + "/../fuzz/corpus/UpdateInstall";
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        Bytes seed;
        ASSERT_TRUE(ReadWholeFile(entry.path().string(), seed, 1 << 20));
        // As the target reads it: the list behind its length byte, the name's
        // pick, then the file.
        if (seed.empty() || seed.size() < size_t(seed[0]) + 2) continue;
        const size_t pick = seed[size_t(seed[0]) + 1] % (shipped + 1);
        if (pick == shipped) continue; // the user's own file
        const std::string name = ShippedDataNames[pick];
        const std::string path = dir.folder() + name;
        ASSERT_TRUE(WriteFileAtomic(path, Bytes(seed.begin() + seed[0] + 2, seed.end())));
        if (CheckUpdateFile(name, path)) passed.insert(name);
    }
    for (const char* name : ShippedDataNames) EXPECT_TRUE(passed.count(name)) << "no seed passes the check of " << name;
}

} // namespace
} // namespace irt::test
