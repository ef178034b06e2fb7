/*
 * Builds a program folder from the shipped text sources and checks the data the program loads from
 * it. Each ShippedData test starts by converting the models and key-alias sources into their
 * binary files and copying the key-name sets beside them. Only after that are the name sets and
 * model records loaded, in that order. The tests then hold the models, name sets and aliases to
 * the limits the parser enforces and to agreement with one another. The parser tests at the end
 * feed ParseModelsText and ParseKeyAliasText inline text and check the line-numbered error
 * messages.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "CodedataFixtures.h"
#include "codedata/KeyAliases.h"
#include "codedata/KeyNameSets.h"
#include "codedata/CodeSet.h"
#include "codedata/ModelFile.h"
#include "lib/KeyAliasText.h"
#include "lib/ModelsText.h"
#include "lib/SourceText.h"

using namespace irt;
using namespace irt::test;

namespace {

// Gives a path under IRT_DATASRC_DIR, the folder of the text sources rather than of the built
// data.
std::string source(const char* name) { return std::string(IRT_DATASRC_DIR) + "/" + name; }

std::string readSource(const char* name) {
    std::string text;
    // EXPECT rather than ASSERT: a missing source is reported, and the caller goes on with empty
    // text.
    EXPECT_TRUE(ReadTextFile(source(name), text)) << name;
    return text;
}

// The shipped sources turned into data files in a program folder.
class ShippedData : public ::testing::Test {
protected:
    // Each ASSERT stops SetUp at the first source that fails to convert, and the parser's error
    // text is shown with it. The key-name sets are loaded before the model records.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(ConvertModelsSource(source("models.txt"), folder.data("model.RMF"), error)) << error;
        ASSERT_TRUE(ConvertKeyAliasSource(source("KeyCare.txt"), folder.data("KeyCare.bin"), error)) << error;
        folder.writeText("keyname.ini", readSource("keyname.ini"));
        LoadKeyNameSets(folder.root());
        ASSERT_TRUE(LoadModelRecords(models, true));
    }
    // Returns the first loaded model whose UsbFamily equals family, or nullptr when none has it.
    // Family 0 is IR and 1 is USB, as the parser test shows.
    const TMyModelRecord* firstOfFamily(uint8_t family) const {
        for (const auto& m : models)
            if (m.UsbFamily == family) return &m;
        return nullptr;
    }
    ProgramFolder folder;
    TMyModelRecords models;
};

// Upper-casing makes names that differ only in case count once. So a duplicate in any set drops
// the count below 86.
TEST_F(ShippedData, KeyNameSetsNameEveryKeyIdOfEachKind) {
    ASSERT_EQ(KeyNameSets.size(), 5u);
    std::vector<std::string> setNames;
    for (const auto& s : KeyNameSets) setNames.push_back(s.SetName);
    EXPECT_EQ(setNames, (std::vector<std::string>{"TV", "DVD", "SAT", "AUDIO", "AIR"}));
    for (const auto& set : KeyNameSets) {
        std::set<std::string> distinct;
        for (const auto& name : set.Names) {
            EXPECT_FALSE(name.empty()) << set.SetName;
            EXPECT_LE(name.size(), 14u) << name;
            distinct.insert(ToUpperAscii(name));
        }
        EXPECT_EQ(distinct.size(), 86u) << set.SetName;
    }
    // Lookup accepts names that are not exactly a set name: "SAT/STB" finds the SAT set at index
    // 2, and "AIRCON" finds AIR at index 4.
    EXPECT_EQ(FindKeyNameSet("SAT/STB"), 2);
    EXPECT_EQ(FindKeyNameSet("AIRCON"), 4);
}

TEST_F(ShippedData, ModelsSuitTheImageBuildersOfTheirFamily) {
    const TMyModelRecord* ir = firstOfFamily(0);
    const TMyModelRecord* usb = firstOfFamily(1);
    ASSERT_TRUE(ir && usb);
    // These bounds match what the parser refuses: an IR model with more than 4 pages, a USB model
    // with more than 8, and IR key codes above 56.
    EXPECT_EQ(ir->ChipType, 1);
    EXPECT_LE(ir->PageCount, 4);
    EXPECT_GE(usb->PageCount, 1);
    EXPECT_LE(usb->PageCount, 8);
    for (const TMyModelRecord& each : models) {
        const TMyModelRecord* m = &each;
        SCOPED_TRACE(m->ModelName.str());
        EXPECT_GE(m->KeyCount, 40);
        EXPECT_LE(m->KeyCount, 60);
        EXPECT_FALSE(m->DoublePages);
        EXPECT_EQ(m->DataSize, 0);
        // Sets that end up as large as KeyCount prove that no key code and no key id repeats
        // within a model.
        std::set<int> codes, ids;
        for (size_t i = 0; i < m->KeyCount; ++i) {
            const TModelKey& k = m->Keys[i];
            codes.insert(k.KeyCode);
            ids.insert(k.KeyIndex);
            EXPECT_GE(k.KeyCode, 1);
            if (m->UsbFamily == 0) {
                EXPECT_LE(k.KeyCode, 56);
            }
            // One key-id numbering: every model key is a standard name of its key id.
            EXPECT_TRUE(IsKeyNameAt(k.Name.view(), k.KeyIndex - 1)) << k.Name.str();
        }
        EXPECT_EQ(codes.size(), m->KeyCount);
        EXPECT_EQ(ids.size(), m->KeyCount);
        for (size_t p = 0; p < m->PageCount; ++p) EXPECT_FALSE(m->PageNames[p].empty());
    }
}

// A user reaches the macro-key dialog only through a model with macro keys: one
// ships, with fewer pages than a macro has steps, and its picture and hot map.
TEST_F(ShippedData, AModelWithMacroKeysShipsWithItsPicture) {
    // The model file the build wrote, pictures included.
    std::filesystem::copy_file(std::string(IRT_DATA_DIR) + "/model.RMF", folder.data("model.RMF"),
                               std::filesystem::copy_options::overwrite_existing);
    // These records are read back from the copied build output rather than from the converted
    // source, so the picture data is present.
    TMyModelRecords shipped;
    ASSERT_TRUE(LoadModelRecords(shipped, true));
    // Once a macro key is found, the !macro test ends both loops' work, so this holds the first
    // model with one.
    const TMyModelRecord* macro = nullptr;
    for (const TMyModelRecord& m : shipped)
        for (size_t i = 0; i < m.KeyCount && !macro; ++i)
            if (m.Keys[i].KeyType == MacroKeyType) macro = &m;
    ASSERT_TRUE(macro);
    EXPECT_LT(macro->PageCount, 6);
    EXPECT_GT(macro->PictureSize, 0);
    EXPECT_EQ(size_t(macro->PictureSize), macro->Data.size());
    char hmt[32];
    // ModelId is written as four upper-case hex digits: id 0x20 gives "/Model0020.hmt".
    std::snprintf(hmt, sizeof hmt, "/Model%04X.hmt", unsigned(macro->ModelId));
    EXPECT_TRUE(std::filesystem::exists(std::string(IRT_DATA_DIR) + hmt)) << hmt;
}

// Names[0] is each item's own name, and Names[1] onward are its aliases. Empty alias slots are
// skipped. Comparing in upper case, no alias may belong to two items or equal any item's own name.
TEST_F(ShippedData, CommonAliasesAreUnambiguous) {
    TIRKeyNameItem items;
    ASSERT_TRUE(ReadKeyAliasFile(folder.data("KeyCare.bin"), items));
    ASSERT_FALSE(items.empty());
    std::map<std::string, int> ownNames;
    for (const auto& item : items) ownNames[ToUpperAscii(item.Names[0].view())] = item.KeyIndex;
    std::set<std::string> aliases;
    for (const auto& item : items) {
        EXPECT_LE(item.KeyIndex, 85);
        for (size_t n = 1; n < KeyAliasNameCount; ++n) {
            std::string alias = ToUpperAscii(item.Names[n].view());
            if (alias.empty()) continue;
            EXPECT_TRUE(aliases.insert(alias).second) << alias << " is an alias of two key ids";
            EXPECT_FALSE(ownNames.count(alias)) << alias << " is also an own name";
        }
    }
}

// Both the first IR model and the first USB model must get aliases built from the model, one per
// key. Matching must then accept the listed spellings and case differences but keep distinct keys
// apart.
TEST_F(ShippedData, ModelsPickUpTheCommonAliases) {
    for (const TMyModelRecord* m : {firstOfFamily(0), firstOfFamily(1)}) {
        ASSERT_EQ(LoadKeyAliases(m->ModelId), TKeyAliasLoad::BuiltFromModel);
        EXPECT_EQ(KeyAliases.size(), m->KeyCount);
        EXPECT_TRUE(KeyNamesMatch("VOL+", "volume up"));
        EXPECT_TRUE(KeyNamesMatch("key_power", "POWER"));
        EXPECT_TRUE(KeyNamesMatch("ENTER", "OK"));
        EXPECT_FALSE(KeyNamesMatch("VOL+", "VOL-"));
    }
}

// The second field of a key line is the key id less one: "6, 14, VOL+" gives KeyIndex 15. A
// "macro" flag sets KeyType 254, and keys with code 0 still count toward KeyCount. The id may be
// hex, and spaces around '=' are optional.
TEST(ModelsText, ParsesFieldsAndKeys) {
    TMyModelRecords models;
    std::string error;
    ASSERT_TRUE(ParseModelsText("# comment\n[model]\nid = 0x20\nname = X\nfamily = usb\nchip = 3\n"
                                "pages = TV, DVD\ndouble-pages = yes\nkey-set-offset = 2\n"
                                "key = 5, 0, POWER\nkey = 6, 14, VOL+, disabled\nkey = 0, 60, MAC, macro\n"
                                "key = 0, 255, MAC2\n[model]\nid=1\nname=Y\nfamily=IR\npages=TV\n",
                                models, error))
        << error;
    ASSERT_EQ(models.size(), 2u);
    const TMyModelRecord& m = models[0];
    EXPECT_EQ(m.ModelId, 0x20);
    EXPECT_EQ(m.UsbFamily, 1);
    EXPECT_EQ(m.ChipType, 3);
    EXPECT_EQ(m.PageCount, 2);
    EXPECT_EQ(m.PageNames[1], "DVD");
    EXPECT_TRUE(m.DoublePages);
    EXPECT_EQ(m.KeySetOffset, 2);
    EXPECT_EQ(m.KeyCount, 4);
    EXPECT_EQ(m.Keys[1].KeyIndex, 15);
    EXPECT_EQ(m.Keys[1].Disabled, 1);
    EXPECT_EQ(m.Keys[2].KeyType, 254);
    EXPECT_EQ(models[1].KeyCount, 0);
}

TEST(ModelsText, RefusesWhatTheBuildersCannotUse) {
    const std::string head = "[model]\nid=1\nname=X\nfamily=IR\npages=TV\n";
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"line before a model", "id=1\n", "line 1"},
        {"missing pages", "[model]\nid=1\nname=X\nfamily=IR\n", "lacks PAGES"},
        {"bad family", "[model]\nid=1\nname=X\nfamily=BT\npages=TV\n", "family"},
        {"IR code above 56", head + "key = 57, 0, POWER\n", "1..56"},
        {"IR with five pages", "[model]\nid=1\nname=X\nfamily=IR\npages=A,B,C,D,E\n", "4 pages"},
        {"nine pages", "[model]\nid=1\nname=X\nfamily=USB\npages=1,2,3,4,5,6,7,8,9\n", "8 pages"},
        {"key id twice", head + "key=1,0,A\nkey=2,0,B\n", "key id used twice"},
        {"key code twice", head + "key=1,0,A\nkey=1,1,B\n", "key code used twice"},
        {"key name too long", head + "key=1,0,FIFTEEN-CHARS-X\n", "14 characters"},
        {"unknown flag", head + "key=1,0,A,hidden\n", "flag"},
        {"field twice", head + "name=Y\n", "twice"},
        {"name too long", "[model]\nid=1\nname=A NAME LONGER THAN 24 CHARS\n", "24"},
        // An alias item keeps the key id in one byte: 300 would take the aliases of 44.
        {"key id above one byte", head + "key=1,300,A\n", "line 6: key id must be a number from 0 to 255"},
        {"key id 256", head + "key=1,256,A\n", "line 6"},
        // The image marks a macro by its key code, whatever the key.
        {"USB macro key off the macro codes",
         "[model]\nid=1\nname=X\nfamily=USB\npages=TV\nkey=1,0,A\nkey=53,1,F1,macro\n", "20..23"},
        {"USB plain key on a macro code",
         "[model]\nid=1\nname=X\nfamily=USB\npages=TV\nkey=20,0,A\nkey=21,1,F1,macro\n", "20..23"},
        {"model id twice", head + "[model]\nname=Y\nfamily=USB\nid = 0x1\npages=TV\n",
         "line 9: model id 1 already given at line 2"},
    };
    for (const auto& c : cases) {
        TMyModelRecords models;
        std::string error;
        EXPECT_FALSE(ParseModelsText(c.text, models, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(models.empty());
    }
}

// Here the number before '=' is stored as KeyIndex unchanged, with no one added, and "0x10" reads
// as 16. The bad inputs cover a non-number, an id above one byte, an empty alias after '|', an id
// given twice and a name over 14 characters.
TEST(KeyAliasText, ParsesAndRefuses) {
    TIRKeyNameItem items;
    std::string error;
    ASSERT_TRUE(ParseKeyAliasText("# c\n14 = VOL+ | VOLUME UP | V+\n0x10 = CH+\n", items, error)) << error;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].KeyIndex, 14);
    EXPECT_EQ(items[0].Names[2], "V+");
    EXPECT_EQ(items[1].KeyIndex, 16);
    for (const char* bad : {"x = A\n", "300 = A\n", "1 = A | \n", "1 = A\n1 = B\n", "1 = FIFTEEN CHARS XX\n"})
        EXPECT_FALSE(ParseKeyAliasText(bad, items, error)) << bad;
}

} // namespace
