#include <gtest/gtest.h>

#include <filesystem>

#include "codedata/WaveColor.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "support/TempDir.h"

namespace irt {
namespace {

class WaveColorFile : public ::testing::Test {
protected:
    void SetUp() override {
        savedApp = AppPath;
        savedUser = UserDataPath;
        AppPath = app.folder();
        UserDataPath = user.folder() + "user/";
    }
    void TearDown() override {
        AppPath = savedApp;
        UserDataPath = savedUser;
    }
    std::string userFile() const { return UserDataPath + "Binn/ColorItems.clr"; }
    test::TempDir app, user;
    std::string savedApp, savedUser;
};

TEST_F(WaveColorFile, AMissingFileIsWrittenWithTheDefaultScheme) {
    TIR_ColorHeader h;
    TIR_ColorItems items;
    EXPECT_TRUE(LoadColorItems(h, items));
    Bytes file;
    ASSERT_TRUE(ReadWholeFile(userFile(), file, 1000));
    ASSERT_EQ(file.size(), 172u);
    EXPECT_EQ(file[4], 12); // the author text's length
    EXPECT_EQ(std::string(file.begin() + 49, file.begin() + 55), "system");
    EXPECT_EQ(file[66], 1);
    EXPECT_EQ(std::string(file.begin() + 73, file.begin() + 80), "Default");
    // Colour 3 (pulse lines) is yellow: red and green full, blue none.
    EXPECT_EQ(file[72 + 20 + 12], 0xFF);
    EXPECT_EQ(file[72 + 20 + 13], 0xFF);
    EXPECT_EQ(file[72 + 20 + 14], 0x00);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], DefaultColorItem());
    // Reading it again neither rewrites it nor calls it new.
    auto stamp = std::filesystem::last_write_time(userFile());
    EXPECT_FALSE(LoadColorItems(h, items));
    EXPECT_EQ(std::filesystem::last_write_time(userFile()), stamp);
}

TEST_F(WaveColorFile, TheHeaderNamesTheSchemeInUse) {
    TIR_ColorItems items(3, DefaultColorItem());
    items[2].Name = "Third";
    items[2].Colors[3] = 0x123456;
    TIR_ColorHeader h = DefaultColorHeader();
    h.CurrentItem = 2;
    ASSERT_TRUE(SaveColorItems(h, items));
    EXPECT_EQ(GetCurrentColorItem().Name, "Third");
    // An index beyond the schemes falls back to the built-in scheme.
    h.CurrentItem = 3;
    ASSERT_TRUE(SaveColorItems(h, items));
    EXPECT_EQ(GetCurrentColorItem(), DefaultColorItem());
}

TEST_F(WaveColorFile, WrittenSchemesReadBackEqual) {
    TIR_ColorItems items(2, DefaultColorItem());
    items[1].Name = "Dark";
    items[1].Colors.fill(0x010203);
    TIR_ColorHeader h = DefaultColorHeader();
    h.CurrentItem = 1;
    TIR_ColorHeader h2;
    TIR_ColorItems back;
    ASSERT_TRUE(ParseColorItems(WriteColorItems(h, items), h2, back));
    h.ItemCount = 2;
    EXPECT_EQ(h2, h);
    EXPECT_EQ(back, items);
}

TEST_F(WaveColorFile, DamagedFilesGiveTheBuiltInSchemeAndStayAsTheyAre) {
    Bytes good = WriteColorItems(DefaultColorHeader(), {DefaultColorItem()});
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {{"short header", Bytes(good.begin(), good.begin() + 50)},
                 {"fewer schemes than counted", Bytes(good.begin(), good.end() - 1)},
                 {"author length beyond its field", [&] { Bytes b = good; b[4] = 36; return b; }()},
                 {"scheme name length beyond its field", [&] { Bytes b = good; b[72] = 20; return b; }()}};
    for (const auto& c : cases) {
        TIR_ColorHeader h;
        TIR_ColorItems items;
        EXPECT_FALSE(ParseColorItems(c.bytes, h, items)) << c.what;
        std::filesystem::create_directories(UserDataPath + "Binn");
        ASSERT_TRUE(WriteFileAtomic(userFile(), c.bytes));
        EXPECT_EQ(GetCurrentColorItem(), DefaultColorItem()) << c.what;
        Bytes after;
        ASSERT_TRUE(ReadWholeFile(userFile(), after, 1000));
        EXPECT_EQ(after, c.bytes) << c.what;
    }
}

// A user folder that cannot be made gives the built-in scheme. The folder stands
// on or under a regular file, which stops every user, the superuser too (a folder
// without write permission would not stop the superuser, whom CI runs as).
TEST_F(WaveColorFile, AUserFolderThatCannotBeMadeStillGivesTheBuiltInScheme) {
    const std::string blocker = user.write("blocker", "x");
    for (const std::string& folder : {blocker + "/", blocker + "/deeper/data/"}) {
        UserDataPath = folder;
        EXPECT_EQ(GetCurrentColorItem(), DefaultColorItem()) << folder;
        EXPECT_FALSE(std::filesystem::exists(folder + "Binn")) << folder;
    }
}

} // namespace
} // namespace irt
