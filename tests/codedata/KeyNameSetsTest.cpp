/*
 * Tests the loading of KeyName.INI from a program folder into the global KeyNameSets, and the
 * lookups over it: names by set and key index, name tests at an index, and finding a set by name.
 * Each test writes the file through the fixture and reloads it, so every load replaces the sets of
 * the one before, and a missing file leaves them empty.
 */
#include <gtest/gtest.h>

#include "CodedataFixtures.h"
#include "codedata/KeyNameSets.h"

using namespace irt;
using namespace irt::test;

namespace {

class KeyNameSetsFile : public ::testing::Test {
protected:
    ProgramFolder folder;
    void load(const std::string& ini) {
        folder.writeText("KeyName.INI", ini);
        LoadKeyNameSets(folder.root());
    }
};

TEST_F(KeyNameSetsFile, BlankSetNamesAreSkippedAndTheRestKeepFileOrder) {
    // Set 1 holds only spaces and is skipped. Section [tv] still gives TV its names although its
    // letter case differs. Key 85 makes the list 86 long, and unlisted indexes read as empty.
    load("[option]\ncount=3\n0=TV\n1=  \n2=DVD\n"
         "[tv]\n0=POWER\n85=LAST\n"
         "[DVD]\n0=POWER\n1=EJECT\n");
    ASSERT_EQ(KeyNameSets.size(), 2u);
    EXPECT_EQ(KeyNameSets[0].SetName, "TV");
    EXPECT_EQ(KeyNameSets[1].SetName, "DVD");
    EXPECT_EQ(KeyNameSets[0].Names.size(), 86u);
    EXPECT_EQ(GetSetKeyName(0, 85), "LAST");
    EXPECT_EQ(GetSetKeyName(0, 1), "");
    EXPECT_EQ(GetSetKeyName(1, 1), "EJECT");
}

TEST_F(KeyNameSetsFile, LookupsOutsideTheSetsAreEmpty) {
    load("[option]\ncount=1\n0=TV\n[TV]\n0=POWER\n");
    EXPECT_EQ(GetSetKeyName(0, 86), "");
    EXPECT_EQ(GetSetKeyName(0, -1), "");
    EXPECT_EQ(GetSetKeyName(1, 0), "");
    EXPECT_EQ(GetSetKeyName(-1, 0), "");
}

TEST_F(KeyNameSetsFile, CountLimitsTheSetNamesRead) {
    // With count=2 only entries 0 and 1 are read; 2 and 00 are ignored.
    load("[option]\ncount=2\n0=TV\n1=SAT\n2=DVD\n00=AUDIO\n");
    ASSERT_EQ(KeyNameSets.size(), 2u);
    EXPECT_EQ(KeyNameSets[1].SetName, "SAT");
}

TEST_F(KeyNameSetsFile, HugeOrBadCountsCostNothing) {
    // A count of two billion still yields only the one set written; a non-numeric or negative
    // count reads none.
    load("[option]\ncount=2000000000\n0=TV\n");
    EXPECT_EQ(KeyNameSets.size(), 1u);
    load("[option]\ncount=abc\n0=TV\n");
    EXPECT_TRUE(KeyNameSets.empty());
    load("[option]\ncount=-3\n0=TV\n");
    EXPECT_TRUE(KeyNameSets.empty());
}

TEST_F(KeyNameSetsFile, MissingFileEmptiesTheSets) {
    load("[option]\ncount=1\n0=TV\n");
    ASSERT_EQ(KeyNameSets.size(), 1u);
    std::filesystem::remove(folder.data("KeyName.INI"));
    LoadKeyNameSets(folder.root());
    EXPECT_TRUE(KeyNameSets.empty());
}

TEST_F(KeyNameSetsFile, NameTests) {
    load("[option]\ncount=2\n0=TV\n1=SAT\n[TV]\n14=VOL+\n[SAT]\n14=Volume Up\n");
    // A name matches at an index in any set, ignoring letter case; blanks never match, and index
    // 86 lies past the sets.
    EXPECT_TRUE(IsKeyNameAt("vol+", 14));
    EXPECT_TRUE(IsKeyNameAt("VOLUME UP", 14));
    EXPECT_FALSE(IsKeyNameAt("VOL+", 15));
    EXPECT_FALSE(IsKeyNameAt("   ", 14));
    EXPECT_FALSE(IsKeyNameAt("VOL+", 86));
    // A slashed name finds a set that matches one of its parts; for TV/SAT both match and set 0 is
    // returned.
    EXPECT_EQ(FindKeyNameSet("SAT/STB"), 1);
    EXPECT_EQ(FindKeyNameSet("TV/SAT"), 0);
    EXPECT_EQ(FindKeyNameSet("DVD"), -1);
}

TEST_F(KeyNameSetsFile, DoubleByteNamesSurviveAsBytes) {
    const std::string name = "\xD2\xF4\xC1\xBF+"; // volume+ in code page 936
    load("[option]\ncount=1\n0=TV\n[TV]\n14=" + name + "\n");
    EXPECT_EQ(GetSetKeyName(0, 14), name);
    EXPECT_TRUE(IsKeyNameAt(name, 14));
    // Changing only the first byte breaks the match, so these bytes are compared as they are.
    EXPECT_FALSE(IsKeyNameAt("\xF2\xF4\xC1\xBF+", 14));
}

} // namespace
