#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AppPaths.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

using namespace irt;
using irt::test::FileMode;
using irt::test::ScopedEnv;
using irt::test::ScopedValue;
using irt::test::TempDir;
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

TEST(UserPaths, FollowTheXdgFolders) {
    ScopedEnv home("HOME", "/home/someone");
    struct Case {
        const char* dataHome; // nullptr: unset
        const char* configHome;
        const char* data;
        const char* config;
    };
    const Case cases[] = {
        {"/x/data", "/x/cfg", "/x/data/IrRemoteTool/", "/x/cfg/IrRemoteTool/"},
        {nullptr, nullptr, "/home/someone/.local/share/IrRemoteTool/", "/home/someone/.config/IrRemoteTool/"},
        // A relative setting is ignored, as the XDG rules say.
        {"rel/data", "rel/cfg", "/home/someone/.local/share/IrRemoteTool/", "/home/someone/.config/IrRemoteTool/"},
    };
    for (const auto& c : cases) {
        ScopedEnv data("XDG_DATA_HOME", c.dataHome);
        ScopedEnv config("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(DefaultUserDataPath(), c.data);
        EXPECT_EQ(DefaultUserConfigPath(), c.config);
    }
}

TEST(UserPaths, ReadTheUsersCopyElseTheShippedFile) {
    TempDir dir;
    ScopedValue<std::string> app(AppPath, dir.folder() + "app/");
    ScopedValue<std::string> user(UserDataPath, dir.folder() + "user/");
    ScopedValue<std::string> config(UserConfigPath, dir.folder() + "config/");
    dir.write("app/Data/KeyId.map", "shipped");
    dir.write("app/config.ini", "shipped");
    EXPECT_EQ(ResolveUserReadPath("data\\keyid.map"), dir.file("app/Data/KeyId.map"));
    EXPECT_EQ(ResolveUserConfigReadPath("config.ini"), dir.file("app/config.ini"));
    // Nothing anywhere: the shipped place, which reads as missing.
    EXPECT_EQ(ResolveUserReadPath("data\\none.bin"), dir.file("app/Data/none.bin"));

    dir.write("user/data/keyid.map", "mine");
    dir.write("config/Config.INI", "mine");
    EXPECT_EQ(ResolveUserReadPath("data\\keyid.map"), dir.file("user/data/keyid.map"));
    EXPECT_EQ(ResolveUserConfigReadPath("config.ini"), dir.file("config/Config.INI"));
    // A folder of that name is no copy of the file.
    fs::create_directories(dir.path() / "user" / "data" / "other.bin");
    dir.write("app/data/other.bin", "shipped");
    EXPECT_EQ(ResolveUserReadPath("data\\other.bin"), dir.file("app/data/other.bin"));
}

TEST(UserPaths, WritingMakesOnlyTheMissingFoldersAndThemPrivate) {
    TempDir dir;
    fs::create_directories(dir.path() / "home");
    ::chmod(dir.file("home").c_str(), 0755);
    ScopedValue<std::string> user(UserDataPath, dir.folder() + "home/share/IrRemoteTool/");
    ScopedValue<std::string> config(UserConfigPath, dir.folder() + "home/config/IrRemoteTool/");

    EXPECT_EQ(ResolveUserWritePath("data\\keyid.map"), dir.file("home/share/IrRemoteTool/data/keyid.map"));
    for (const char* made : {"home/share", "home/share/IrRemoteTool", "home/share/IrRemoteTool/data"})
        EXPECT_EQ(FileMode(dir.file(made)), 0700u) << made;
    EXPECT_EQ(FileMode(dir.file("home")), 0755u); // there before: left as it was

    // A folder the user opened up keeps its permissions on the next write.
    ::chmod(dir.file("home/share/IrRemoteTool").c_str(), 0750);
    EXPECT_FALSE(ResolveUserWritePath("data\\KeyCare001A.bin").empty());
    EXPECT_EQ(FileMode(dir.file("home/share/IrRemoteTool")), 0750u);

    EXPECT_EQ(ResolveUserConfigWritePath("config.ini"), dir.file("home/config/IrRemoteTool/config.ini"));
    EXPECT_EQ(FileMode(dir.file("home/config/IrRemoteTool")), 0700u);
    EXPECT_FALSE(fs::exists(dir.path() / "home" / "config" / "IrRemoteTool" / "config.ini"));
}

TEST(UserPaths, WritingFailsVisiblyWhereNoFolderCanBeMade) {
    TempDir dir;
    dir.write("blocker", "a file where a folder should go");
    {
        ScopedValue<std::string> user(UserDataPath, dir.folder() + "blocker/IrRemoteTool/");
        EXPECT_EQ(ResolveUserWritePath("data\\keyid.map"), "");
    }
    {
        ScopedValue<std::string> user(UserDataPath, dir.folder() + "u/");
        dir.write("u/data", "a file where the data folder should go");
        EXPECT_EQ(ResolveUserWritePath("data\\keyid.map"), "");
    }
    EXPECT_FALSE(MakeUserFolders(""));
    EXPECT_TRUE(MakeUserFolders(dir.folder() + "a/b/c/"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "a" / "b" / "c"));
    // A folder that exists but refuses the one below it. A name longer than any
    // file system takes stops the superuser too, where a folder without write
    // permission would not (CI runs as root).
    fs::create_directories(dir.path() / "refusing");
    EXPECT_FALSE(MakeUserFolders(dir.file("refusing/" + std::string(300, 'n') + "/sub")));
    EXPECT_TRUE(fs::is_empty(dir.path() / "refusing"));
    dir.write("blocker-deeper", "x");
    EXPECT_FALSE(MakeUserFolders(dir.file("blocker-deeper/a/b")));
}

// However a test program is started, the user's folders it starts with lie in the
// build tree, so nothing a test forgets to redirect reaches a real home.
TEST(AppPaths, TestProgramsStartWithTheirOwnUserFolders) {
    EXPECT_EQ(irt::UserDataPath, std::string(IRT_TEST_HOME) + "/data/IrRemoteTool/");
    EXPECT_EQ(irt::UserConfigPath, std::string(IRT_TEST_HOME) + "/config/IrRemoteTool/");
}
