#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "platform/UserRegistry.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

using namespace irt;
using irt::test::ScopedEnv;
using irt::test::FileMode;
using irt::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Each test points the registry at a file in a fresh temporary folder, and TearDown clears the
// setting with an empty path afterwards.
class UserRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { SetRegistryFile(dir.file("cfg/IrRemoteTool/registry.ini")); }
    void TearDown() override { SetRegistryFile(""); }
    TempDir dir;
};

} // namespace

TEST_F(UserRegistryTest, ValuesComeBackExactly) {
    // These values include ones an INI reader would otherwise trim, unquote or split at = or ;,
    // plus non-ASCII bytes. Each must come back byte for byte.
    const char* values[] = {"1", "", "user name", "  padded  ", "\"quoted\"", "'x'", "a=b;c#d",
                            "\xD3\xC3\xBB\xA7"};
    for (const char* v : values) {
        ASSERT_TRUE(WriteRegString("SOFTWARE\\Vantor", "VEDivezaUser", v)) << v;
        EXPECT_EQ(ReadRegString("SOFTWARE\\Vantor", "VEDivezaUser"), v);
    }
}

TEST_F(UserRegistryTest, NamesIgnoreLetterCaseAndKeysAreSeparate) {
    ASSERT_TRUE(WriteRegString("SOFTWARE\\Vantor", "VEDivezaRemb", "1"));
    ASSERT_TRUE(WriteRegString("SOFTWARE\\Other\\admin", "VEDivezaRemb", "0"));
    // Key paths and value names match regardless of case, and a missing name or key reads as
    // empty.
    EXPECT_EQ(ReadRegString("software\\vantor", "vedivezaremb"), "1");
    EXPECT_EQ(ReadRegString("SOFTWARE\\Other\\admin", "VEDivezaRemb"), "0");
    EXPECT_EQ(ReadRegString("SOFTWARE\\Vantor", "VEDivezaPswd"), "");
    EXPECT_EQ(ReadRegString("SOFTWARE\\Nobody", "VEDivezaRemb"), "");
}

TEST_F(UserRegistryTest, ReadingCreatesNothingAndWritingIsPrivate) {
    EXPECT_EQ(ReadRegString("SOFTWARE\\Vantor", "VEDivezaUser"), "");
    EXPECT_FALSE(fs::exists(dir.path() / "cfg"));
    ASSERT_TRUE(WriteRegString("SOFTWARE\\Vantor", "VEDivezaPswd", "secret"));
    // With mode 0600 on the file and 0700 on its folder, other users cannot read stored values
    // such as passwords.
    EXPECT_EQ(FileMode(RegistryFile()), 0600u);
    EXPECT_EQ(FileMode(fs::path(RegistryFile()).parent_path()), 0700u);
}

TEST_F(UserRegistryTest, RefusesWhatTheFileCouldNotKeepApart) {
    ASSERT_TRUE(WriteRegString("SOFTWARE\\Vantor", "VEDivezaUser", "old"));
    // A line break in a value, = in a name or ] in a key path is refused, and the old value stays.
    EXPECT_FALSE(WriteRegString("SOFTWARE\\Vantor", "VEDivezaUser", "new\n[SOFTWARE\\Vantor]"));
    EXPECT_FALSE(WriteRegString("SOFTWARE\\Vantor", "a=b", "x"));
    EXPECT_FALSE(WriteRegString("SOFTWARE]x", "VEDivezaUser", "x"));
    EXPECT_EQ(ReadRegString("SOFTWARE\\Vantor", "VEDivezaUser"), "old");
}

TEST_F(UserRegistryTest, WriteFailsWhenTheFolderCannotBeMade) {
    dir.write("blocker", "a file where the folder should go");
    // A plain file stands where the registry's folder must go, so making the folder and the write
    // both fail.
    SetRegistryFile(dir.file("blocker/registry.ini"));
    EXPECT_FALSE(WriteRegString("SOFTWARE\\Vantor", "VEDivezaUser", "x"));
}

TEST(RegistryLocation, FollowsTheXdgConfigFolder) {
    ScopedEnv home("HOME", "/home/someone");
    {
        // An absolute XDG_CONFIG_HOME is used as given, while a relative or unset one falls back
        // to HOME/.config.
        ScopedEnv xdg("XDG_CONFIG_HOME", "/tmp/xdg");
        EXPECT_EQ(DefaultRegistryFile(), "/tmp/xdg/IrRemoteTool/registry.ini");
        EXPECT_EQ(RegistryFile(), DefaultRegistryFile());
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative/dir"); // ignored, as the XDG rules say
        EXPECT_EQ(DefaultRegistryFile(), "/home/someone/.config/IrRemoteTool/registry.ini");
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(DefaultRegistryFile(), "/home/someone/.config/IrRemoteTool/registry.ini");
    }
}
