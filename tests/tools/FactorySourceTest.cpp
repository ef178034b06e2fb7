// The conversion of the real-code collection into the factory database.

#include <gtest/gtest.h>

#include "lib/FactorySource.h"
#include "lib/FlipperCodes.h"
#include "support/SearchFixtures.h"

using namespace irt;
using namespace irt::test;

namespace {

// Builds two key-name sets, TV with POWER at index 0, VOL+ at 14 and OK at 22, and AIR with POWER
// at 0 and TEMP+ at 14, plus aliases that give key 14 the name VOL UP and key 22 the name ENTER;
// every other slot of a set stays empty.
TFactoryKeyNames sampleNames() {
    TFactoryKeyNames n;
    TKN_KeyName tv{"TV", TStrArray(KeyNameSetSize)}, air{"AIR", TStrArray(KeyNameSetSize)};
    tv.Names[0] = "POWER", tv.Names[14] = "VOL+", tv.Names[22] = "OK";
    air.Names[0] = "POWER", air.Names[14] = "TEMP+";
    n.Sets = {tv, air};
    TKeyNameAliases vol;
    vol.KeyIndex = 14;
    vol.Names[0] = "VOL+", vol.Names[1] = "VOL UP";
    TKeyNameAliases ok;
    ok.KeyIndex = 22;
    ok.Names[0] = "OK", ok.Names[1] = "ENTER";
    n.Aliases = {vol, ok};
    return n;
}

// Only the first byte of the four-byte address and command is set, so nec(..., 3, 4) gives address
// {3,0,0,0} and command {4,0,0,0}.
FlipperSignal nec(const std::string& file, const std::string& name, uint8_t address, uint8_t command) {
    FlipperSignal s;
    s.File = file;
    s.Name = name;
    s.Protocol = "NEC";
    s.Address = {address, 0, 0, 0};
    s.Command = {command, 0, 0, 0};
    return s;
}

} // namespace

// The cases expect letter case to be ignored and "Vol_up" to reach key 14 through the alias VOL
// UP. "PROJ TV" is expected to use the TV set and "AIRCON" the AIR set, where slot 14 holds TEMP+
// and so gives -1. An empty name or a lone underscore gives -1.
TEST(FactorySource, KeyIdsThroughSetsAndAliases) {
    const TFactoryKeyNames names = sampleNames();
    struct Case {
        const char* name;
        const char* type;
        int32_t id;
    } cases[] = {
        {"Power", "TV", 0},    {"Vol_up", "TV", 14},  {"VOL UP", "PROJ TV", 14}, {"Enter", "TV", 22},
        {"Power", "AIRCON", 0}, {"Vol_up", "AIRCON", -1}, // the air set has no VOL+
        {"Vol_up", "FAN", 14},  // no set named in the type: the first set
        {"Mute", "TV", -1},     {"", "TV", -1},     {"_", "TV", -1},
    };
    // Each case prints its name and type, so a failure shows which pair gave the wrong id.
    for (const Case& c : cases) EXPECT_EQ(names.KeyIdOf(c.name, c.type), c.id) << c.name << " / " << c.type;
}

// Paths resolve against the base folder: "../codes" from "/src/data" becomes "/src/codes", and
// "k.ini" becomes "/src/data/k.ini"; type lines keep their order.
TEST(FactorySource, SourceText) {
    TFactorySource s;
    std::string error;
    ASSERT_TRUE(ParseFactorySourceText("# c\ncodes = ../codes\nkey-names = k.ini\naliases = a.txt\n"
                                       "type TVs = TV\ntype Blu-Ray = BD/DVD\n",
                                       "/src/data", s, error))
        << error;
    EXPECT_EQ(s.CodesFolder, "/src/codes");
    EXPECT_EQ(s.KeyNamesFile, "/src/data/k.ini");
    EXPECT_EQ(s.DeviceTypes, (std::vector<std::pair<std::string, std::string>>{{"TVs", "TV"}, {"Blu-Ray", "BD/DVD"}}));

    const char* bad[] = {
        "codes = a\nkey-names = b\naliases = c\ntype TVs = TELEVISION\n", // type name over 8 characters
        "codes = a\nkey-names = b\naliases = c\ncolour = red\n",          // unknown setting
        "codes = a\nkey-names = b\n",                                     // aliases missing
        "codes a\n",                                                      // no '='
    };
    // The same s and error are reused for every text; only the false result is checked.
    for (const char* text : bad) EXPECT_FALSE(ParseFactorySourceText(text, ".", s, error)) << text;
}

// Trace of the signals: Acme B keeps Power (key 0) and Vol_up (key 14). It loses the second POWER,
// Mute, the raw capture and the Unknown one. acme Cool_1 and Zeta A keep one Power each, which
// gives 3 remotes and 4 keys. Fans has no type, Only_raw keeps no key and flat.ir has no brand
// folder.
TEST(FactorySource, BuildsRemotesBrandsAndModels) {
    TFactorySource source;
    source.DeviceTypes = {{"TVs", "TV"}, {"ACs", "AIRCON"}};
    FlipperSignal raw;
    raw.File = "TVs/Acme/B.ir", raw.Name = "Power", raw.Raw = true, raw.Data = {900, -450};
    FlipperSignal foreign = nec("TVs/Acme/B.ir", "Power", 1, 2);
    foreign.Protocol = "Unknown";
    const std::vector<FlipperSignal> signals = {
        nec("ACs/acme/Cool_1.ir", "Power", 1, 2),
        nec("TVs/Acme/B.ir", "Power", 3, 4),
        nec("TVs/Acme/B.ir", "POWER", 3, 5),  // the key id is taken
        nec("TVs/Acme/B.ir", "Vol_up", 3, 6),
        nec("TVs/Acme/B.ir", "Mute", 3, 7),   // no key id
        raw,
        foreign,
        nec("TVs/Zeta/A.ir", "Power", 9, 9),
        nec("Fans/Zeta/F.ir", "Power", 9, 9), // no device type
        nec("TVs/Zeta/Only_raw.ir", "Mute", 9, 9),
        nec("TVs/flat.ir", "Power", 9, 9),    // no brand folder
    };
    TFactoryData data;
    TFactoryReport report;
    std::string error;
    // ShippedLibrary() supplies the protocols that a parsed signal's name must match; NEC is
    // expected to become PID0001.
    ASSERT_TRUE(BuildFactoryData(signals, source, sampleNames(), ShippedLibrary(), data, report, error)) << error;

    // Brands in name order, letter case ignored; within a brand the source's type order.
    const TMDFYFile& db = data.Db;
    ASSERT_EQ(db.Brands.size(), 2u);
    EXPECT_EQ(db.Brands[0].Name.str(), "Acme"); // the first spelling met
    // Acme holds models 0 and 1 (B as a TV, then Cool 1 as an AIRCON), so Zeta's first model is 2.
    EXPECT_EQ(db.Brands[1].FirstModel, 2);
    ASSERT_EQ(db.Models.size(), 3u);
    EXPECT_EQ(db.Models[0].Name.str(), "B");
    EXPECT_EQ(db.Models[1].Name.str(), "Cool 1");
    EXPECT_EQ(db.Models[2].Name.str(), "A");
    EXPECT_EQ(db.Models[1].BrandIndex, 0);
    EXPECT_EQ(db.Models[2].BrandIndex, 1);
    EXPECT_EQ(db.DeviceTypes.size(), 2u);
    EXPECT_EQ(db.DeviceTypes[db.Models[1].DeviceTypeIndex].Name.str(), "AIRCON");
    // Code ids are 1-based and follow model order.
    for (size_t i = 0; i < db.Models.size(); ++i) EXPECT_EQ(db.Models[i].CodeId, i + 1);

    // Remote 1 (Acme B): POWER and VOL+ in the TV group.
    ASSERT_EQ(data.Groups.size(), 2u);
    EXPECT_EQ(data.Groups[0].Name, "TV");
    ASSERT_EQ(data.Groups[0].Entries.size(), 2u);
    TLFURmtorKeyDataItems keys;
    // Each group entry is a byte blob; ReadBlobKeys decodes it back into key items.
    ASSERT_TRUE(ReadBlobKeys(data.Groups[0].Entries[0].data(), data.Groups[0].Entries[0].size(), keys));
    ASSERT_EQ(keys.size(), 2u);
    // Values[0] and Values[1] carry the NEC address 3 and command 4 of B's Power.
    EXPECT_EQ(keys[0].PID.str(), "PID0001");
    EXPECT_EQ(keys[0].KeyId, 0);
    EXPECT_EQ(keys[0].Values[0], 3u);
    EXPECT_EQ(keys[0].Values[1], 4u);
    EXPECT_EQ(keys[1].KeyId, 14);

    EXPECT_EQ(report.Remotes, 3);
    EXPECT_EQ(report.Brands, 2);
    EXPECT_EQ(report.Keys, 4);
    EXPECT_EQ(report.SkippedCodes["key id taken by an earlier key of its remote"], 1);
    // Two misses: Mute in Acme B and Mute in Zeta Only_raw.
    EXPECT_EQ(report.SkippedCodes["no key id for the key name"], 2);
    EXPECT_EQ(report.SkippedCodes["raw capture, no protocol"], 1);
    EXPECT_EQ(report.SkippedCodes["protocol not carried: Unknown"], 1);
    EXPECT_EQ(report.SkippedFiles["collection folder without a device type"], 1);
    // Only_raw's one signal had no key id, so the whole file is dropped.
    EXPECT_EQ(report.SkippedFiles["no key left"], 1);
    EXPECT_EQ(report.SkippedFiles["not in a device type / brand folder"], 1);
}
