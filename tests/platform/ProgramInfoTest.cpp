/*
 * Checks that the version text starts with the build's project version and has four dot-separated
 * parts, and that ProgramFile names the running executable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/ProgramInfo.h"

using namespace irt;

TEST(ProgramInfo, VersionComesFromTheProjectVersion) {
    std::string v = ProgramVersionText();
    // Four parts; the project's own parts first.
    EXPECT_EQ(v.rfind(IRT_PROJECT_VERSION, 0), 0u) << v;
    EXPECT_EQ(std::count(v.begin(), v.end(), '.'), 3) << v;
    EXPECT_STREQ(ProgramName(), "IrRemoteTool");
}

TEST(ProgramInfo, ProgramFileIsTheRunningExecutable) {
    std::string self = ProgramFile();
    ASSERT_FALSE(self.empty());
    // The comparison is by file identity, so a differently spelled path to the same executable
    // still matches.
    EXPECT_TRUE(std::filesystem::equivalent(self, "/proc/self/exe"));
}
