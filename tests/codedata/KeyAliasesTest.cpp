/*
 * Tests for the per-model key alias tables, where each item holds a key index, the key's own name
 * in slot 0 and alias names after it. LoadKeyAliases fills the global KeyAliases and reports its
 * source. It reads the user's copy, else the shipped model file, else builds a table from the
 * model record in model.RMF merged with a common file. SaveKeyAliases writes only to the user
 * folder. The lookup functions search that global table, so they need a load or an assignment
 * first.
 */
#include <gtest/gtest.h>

#include "CodedataFixtures.h"
#include "codedata/KeyAliases.h"
#include "lib/ModelFileWriter.h"
#include "support/TempDir.h"

using namespace irt;
using namespace irt::test;

namespace {

// Names fill Names from slot 0 onward, slot 0 being the key's own name; the list must not be
// longer than Names.
TKeyNameAliases item(uint8_t keyIndex, std::vector<const char*> names) {
    TKeyNameAliases a;
    a.KeyIndex = keyIndex;
    for (size_t i = 0; i < names.size(); ++i) a.Names[i] = names[i];
    return a;
}

// Only trailing empty slots are dropped, so tables compare by their used names while a blank in
// the middle still shows.
std::vector<std::string> namesOf(const TKeyNameAliases& a) {
    std::vector<std::string> out;
    for (const auto& n : a.Names) out.push_back(n.str());
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

TEST(KeyAliasFiles, FileNames) {
    // The model id is written as upper-case hex, padded to four digits but never cut: 26 gives
    // 001A, 65536 gives 10000.
    EXPECT_EQ(KeyAliasFileName(26), "data\\KeyCare001A.bin");
    EXPECT_EQ(KeyAliasFileName(0xABCD), "data\\KeyCareABCD.bin");
    EXPECT_EQ(KeyAliasFileName(65536), "data\\KeyCare10000.bin");
    EXPECT_EQ(CommonKeyAliasFileName(), "data\\KeyCare.bin");
}

TEST(KeyAliasFiles, SaveWritesTheLayoutAndLoadReadsItBack) {
    ProgramFolder folder;
    TIRKeyNameItem items{item(0, {"POWER", "PWR"}), item(14, {"VOL+", "VOLUME UP", "V+"})};
    ASSERT_TRUE(SaveKeyAliases(items, 26));
    EXPECT_FALSE(folder.exists("KeyCare001A.bin")); // the shipped folder stays as it is
    Bytes file = folder.readUser("KeyCare001A.bin");
    // An 8-byte header holds the item count in byte 0 and the total size as a little-endian word
    // at bytes 4 and 5. Then come 481 bytes per item: 8 + 962 = 970.
    ASSERT_EQ(file.size(), 8u + 2 * 481);
    EXPECT_EQ(file[0], 2);
    EXPECT_EQ(file[4] | (file[5] << 8), 8 + 2 * 481);
    EXPECT_EQ(file[8], 0);
    // Each item starts with its key index byte, and name slots follow at 15 bytes each. So alias 1
    // of the second item has its length byte at 8 + 481 + 1 + 15, and VOLUME UP gives 9.
    EXPECT_EQ(file[8 + 481], 14);
    EXPECT_EQ(file[8 + 481 + 1 + 15], 9); // length of alias 1
    EXPECT_EQ(folder.userFileCount(), 1u);

    EXPECT_EQ(LoadKeyAliases(26), TKeyAliasLoad::ModelFile);
    EXPECT_EQ(KeyAliases, items);
}

TEST(KeyAliasFiles, TheUsersCopyComesBeforeTheShippedFile) {
    ProgramFolder folder;
    // With both shipped files present, the model's own file is used over the common one.
    ASSERT_TRUE(WriteKeyAliasFile(folder.data("KeyCare001A.bin"), {item(0, {"POWER", "SHIPPED"})}));
    ASSERT_TRUE(WriteKeyAliasFile(folder.data("KeyCare.bin"), {item(0, {"POWER", "COMMON"})}));
    EXPECT_EQ(LoadKeyAliases(26), TKeyAliasLoad::ModelFile);
    EXPECT_EQ(KeyAliases[0].Names[1], "SHIPPED");
    const Bytes shipped = folder.read("KeyCare001A.bin");

    // Saving puts a user copy in front of the shipped file, whose bytes stay the same.
    ASSERT_TRUE(SaveKeyAliases({item(0, {"POWER", "MINE"})}, 26));
    EXPECT_EQ(folder.read("KeyCare001A.bin"), shipped);
    EXPECT_EQ(LoadKeyAliases(26), TKeyAliasLoad::ModelFile);
    EXPECT_EQ(KeyAliases[0].Names[1], "MINE");

    // A user's common file takes the place of the shipped one as well.
    folder.write("model.RMF", WriteModelFile({MakeModel(27, "M", 0, {"TV"}, {{"POWER", 1, 0}})}));
    ASSERT_TRUE(WriteKeyAliasFile(folder.userData("KeyCare.bin"), {item(0, {"POWER", "MY COMMON"})}));
    // Model 27 has no alias file, so its table is built from the model record plus the user's
    // common file.
    EXPECT_EQ(LoadKeyAliases(27), TKeyAliasLoad::BuiltFromModel);
    EXPECT_EQ(KeyAliases[0].Names[1], "MY COMMON");
}

TEST(KeyAliasFiles, AFailedSaveIsReported) {
    ProgramFolder folder;
    // A plain file sits where the user folder must be created, so the save cannot write and
    // returns false.
    ScopedValue<std::string> user(UserDataPath, folder.root() + "blocked/");
    std::ofstream(folder.root() + "blocked") << "a file where the user's folder should go";
    EXPECT_FALSE(SaveKeyAliases({item(0, {"POWER"})}, 26));
}

class ModelAliases : public ::testing::Test {
protected:
    void SetUp() override {
        // The last numbers 0, 14 and 20 become the key indices, and the third key name is 15
        // characters long.
        TMyModelRecord m = MakeModel(26, "IR-4", 0, {"TV"},
                                     {{"POWER", 1, 0}, {"VOL+", 2, 14}, {"A NAME OF 15 CH", 3, 20}});
        folder.write("model.RMF", WriteModelFile({m, MakeNumberedModel(27, 0, 2)}));
    }
    ProgramFolder folder;
};

TEST_F(ModelAliases, WithoutAFileTheTableIsBuiltFromTheModelAndTheCommonFile) {
    ASSERT_TRUE(WriteKeyAliasFile(folder.data("KeyCare.bin"),
                                  {item(14, {"VOL+", "vol+", "", "VOLUME UP", "  ", "V+"}), item(50, {"X", "Y"})}));
    EXPECT_EQ(LoadKeyAliases(26), TKeyAliasLoad::BuiltFromModel);
    // The table has one item per key of the model, in model order. Item 50 of the common file
    // matches no key, so the size stays 3.
    ASSERT_EQ(KeyAliases.size(), 3u);
    EXPECT_EQ(KeyAliases[1].KeyIndex, 14);
    // The own name in other case and blank names are skipped; the rest fill 1, 2, ...
    EXPECT_EQ(namesOf(KeyAliases[1]), (std::vector<std::string>{"VOL+", "VOLUME UP", "V+"}));
    EXPECT_EQ(namesOf(KeyAliases[0]), (std::vector<std::string>{"POWER"}));
    // The 15-character key name is stored cut to 14.
    EXPECT_EQ(KeyAliases[2].Names[0], "A NAME OF 15 C");
}

TEST_F(ModelAliases, MergeKeepsAliasPositionsAfterTheLastWritten) {
    KeyAliases = {item(14, {"VOL+", "A", "B", "C"})};
    // Slot 0 of the merged item is empty, so the own name stays and B and C keep their places. A
    // key index missing from the table changes nothing.
    MergeKeyAliasItem(item(14, {"", "X"}));
    EXPECT_EQ(namesOf(KeyAliases[0]), (std::vector<std::string>{"VOL+", "X", "B", "C"}));
    MergeKeyAliasItem(item(99, {"", "Z"}));
    EXPECT_EQ(namesOf(KeyAliases[0]), (std::vector<std::string>{"VOL+", "X", "B", "C"}));
}

TEST_F(ModelAliases, ADamagedModelFileNeverLeavesThePreviousModelsTable) {
    KeyAliases = {item(7, {"FROM", "ANOTHER MODEL"})};
    ASSERT_TRUE(WriteKeyAliasFile(folder.data("KeyCare001A.bin"), {item(0, {"POWER", "ON"})}));
    Bytes file = folder.read("KeyCare001A.bin");
    file.push_back(0); // stored size no longer the file size
    folder.write("KeyCare001A.bin", file);

    // The damaged file is neither used nor repaired. The table is rebuilt from the model, so item
    // 0 holds only POWER, and the earlier table is gone.
    EXPECT_EQ(LoadKeyAliases(26), TKeyAliasLoad::DamagedFile);
    ASSERT_EQ(KeyAliases.size(), 3u);
    EXPECT_EQ(KeyAliases[0].Names[0], "POWER");
    EXPECT_EQ(KeyAliases[0].Names[1], "");
    EXPECT_EQ(folder.read("KeyCare001A.bin"), file); // left as found
}

TEST_F(ModelAliases, AHeaderWhoseCountDisagreesWithItsSizeIsDamaged) {
    ASSERT_TRUE(WriteKeyAliasFile(folder.data("KeyCare001A.bin"), {item(0, {"POWER"})}));
    Bytes file = folder.read("KeyCare001A.bin");
    file[0] = 5; // count 5, size still that of one item
    folder.write("KeyCare001A.bin", file);
    EXPECT_EQ(LoadKeyAliases(26), TKeyAliasLoad::DamagedFile);
}

TEST_F(ModelAliases, AMissingModelWithoutFileGivesAnEmptyTable) {
    KeyAliases = {item(7, {"FROM", "ANOTHER MODEL"})};
    // Model 4242 is neither in model.RMF nor in a file, so the earlier table is cleared rather
    // than kept.
    EXPECT_EQ(LoadKeyAliases(4242), TKeyAliasLoad::NoModel);
    EXPECT_TRUE(KeyAliases.empty());
}

TEST_F(ModelAliases, ADamagedCommonFileAddsNothing) {
    ASSERT_TRUE(WriteKeyAliasFile(folder.data("KeyCare.bin"), {item(14, {"VOL+", "VOLUME UP"})}));
    Bytes file = folder.read("KeyCare.bin");
    // One byte short, the common file no longer fits its header, so none of its aliases merge.
    file.pop_back();
    folder.write("KeyCare.bin", file);
    EXPECT_EQ(LoadKeyAliases(26), TKeyAliasLoad::BuiltFromModel);
    EXPECT_EQ(namesOf(KeyAliases[1]), (std::vector<std::string>{"VOL+"}));
}

TEST(KeyAliasLookups, OwnNamesComeFirstThenAliases) {
    ProgramFolder folder;
    // MODE is an alias of item 0 and also the own name of item 1, which shows the search order.
    KeyAliases = {item(0, {"POWER", "ON/OFF", "MODE"}), item(1, {"MODE", "FUNCTION"}), item(2, {"VOL+", "VOLUME UP", "V+"})};
    struct Case {
        const char* name;
        int32_t item;
    } cases[] = {{"mode", 1}, {"on/off", 0}, {"V+", 2}, {"", -1}, {"  ", -1}, {"NONE", -1}};
    for (const auto& c : cases) EXPECT_EQ(FindKeyAliasItem(c.name), c.item) << c.name;

    struct MatchCase {
        const char* a;
        const char* b;
        bool match;
    } matches[] = {
        {"VOL+", "volume up", true},  {"VOLUME UP", "V+", true}, {"V+", "vol+", true},
        {"MODE", "FUNCTION", true},   {"MODE", "POWER", false},  {"anything", "ANYTHING", true},
        {"VOL+", "", false},          {"", "", false},           {"NONE", "OTHER", false},
    };
    for (const auto& m : matches) EXPECT_EQ(KeyNamesMatch(m.a, m.b), m.match) << m.a << " / " << m.b;

    EXPECT_TRUE(IsKeyNameOfItem("volume up", 2));
    // Item 3 is past the end of the three-item table.
    EXPECT_FALSE(IsKeyNameOfItem("volume up", 3));
    EXPECT_FALSE(NameInAliasItem("", 0));
}

} // namespace
