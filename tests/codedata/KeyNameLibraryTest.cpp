// The key-name library file: its 14-byte records, a partial record at the end,
// names cut and upper-cased on the way in, and the user's copy written back.

#include <gtest/gtest.h>

#include "CodedataFixtures.h"
#include "codedata/KeyNameLibrary.h"

using namespace irt;
using namespace irt::test;

TEST(KeyNameLibrary, RecordsRoundTripAndAPartialRecordIsIgnored) {
    Bytes file = WriteKeyNameLibraryBytes({"POWER", "", "ABCDEFGHIJKLMNOP"});
    ASSERT_EQ(file.size(), 3 * KeyNameRecordSize);
    EXPECT_EQ(file[0], 5);
    EXPECT_EQ(file[2 * KeyNameRecordSize], 13);
    file.insert(file.end(), {4, 'M', 'U'});
    EXPECT_EQ(ReadKeyNameLibraryBytes(file), (TKeyNameItemsG{"POWER", "", "ABCDEFGHIJKLM"}));
    Bytes longLength(KeyNameRecordSize, 'A');
    longLength[0] = 200; // a length beyond the field reads the field
    EXPECT_EQ(ReadKeyNameLibraryBytes(longLength), TKeyNameItemsG{std::string(13, 'A')});
}

TEST(KeyNameLibrary, AddingNames) {
    TKeyNameItemsG names{"POWER"};
    struct Case {
        const char* name;
        bool added;
    } cases[] = {{"power", false}, {"  ", false}, {"Mute", true}, {"MUTE", false}, {"a-very-long-key-name", true}};
    for (const Case& c : cases) EXPECT_EQ(AddToLibrary(names, c.name), c.added) << c.name;
    EXPECT_EQ(names, (TKeyNameItemsG{"POWER", "MUTE", "A-VERY-LONG-K"}));
}

TEST(KeyNameLibrary, TheUsersCopyIsReadFirst) {
    ProgramFolder folder;
    EXPECT_TRUE(LoadKeyNameLibrary().empty());
    folder.write("keynameLib.dat", WriteKeyNameLibraryBytes({"SHIPPED"}));
    EXPECT_EQ(LoadKeyNameLibrary(), TKeyNameItemsG{"SHIPPED"});
    ASSERT_TRUE(SaveKeyNameLibrary({"SHIPPED", "MINE"}));
    EXPECT_TRUE(folder.userExists("keynameLib.dat"));
    EXPECT_EQ(LoadKeyNameLibrary(), (TKeyNameItemsG{"SHIPPED", "MINE"}));
    EXPECT_EQ(folder.read("keynameLib.dat").size(), KeyNameRecordSize); // the shipped file stays
}
