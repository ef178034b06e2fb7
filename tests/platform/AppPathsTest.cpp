#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/AppPaths.h"

using namespace irt;
namespace fs = std::filesystem;

TEST(AppPaths, ResolvesWindowsPathsWithoutRegardToCase) {
    fs::path base = fs::temp_directory_path() / "irt_apppaths_test";
    fs::remove_all(base);
    fs::create_directories(base / "Data");
    std::ofstream(base / "Data" / "Sys02.LIB") << "x";
    std::string b = base.string() + "/";
    EXPECT_EQ(ResolvePathIn(b, "data\\sys02.lib"), (base / "Data" / "Sys02.LIB").string());
    EXPECT_EQ(ResolvePathIn(b, "\\DATA\\SYS02.lib"), (base / "Data" / "Sys02.LIB").string());
    // A file about to be created keeps the given spelling below the matched folder.
    EXPECT_EQ(ResolvePathIn(b, "data\\New.ini"), (base / "Data" / "New.ini").string());
    EXPECT_FALSE(AppPath.empty());
    EXPECT_EQ(AppPath.back(), '/');
    fs::remove_all(base);
}
