// The factory code database: both file layouts, their loaders on sound and
// damaged files, the lookups, search keys, model count and code numbers.

#include <gtest/gtest.h>

#include <set>

#include "CodedataFixtures.h"
#include "codedata/CodeNumbers.h"
#include "codedata/FactoryDatabase.h"
#include "codedata/MessageBoxes.h"
#include "lib/FactoryDbWriter.h"
#include "platform/ZStream.h"

using namespace irt;
using namespace irt::test;

namespace {

// Copies the given values into Values in order, starting at slot 0; slots past the list are left
// as a default TRemoteKeyData leaves them.
TRemoteKeyData item(const char* pid, uint8_t keyId, std::initializer_list<uint32_t> values) {
    TRemoteKeyData k;
    k.PID = pid;
    k.KeyId = keyId;
    size_t i = 0;
    for (uint32_t v : values) k.Values[i++] = v;
    return k;
}

// Two keys each, with different PIDs, so a round trip that mixes up remotes or keys shows up as a
// mismatch against these constants.
const TLFURmtorKeyDataItems kPowerMute = {item("PID0001", 0, {7, 2}), item("PID0001", 1, {7, 9})};
const TLFURmtorKeyDataItems kVolume = {item("PID0019", 14, {18, 1}), item("PID0019", 15, {19, 1})};

// Two groups: remotes 12 and 345 in the first, 7 in the second.
TKeysDataGroups sampleGroups() {
    // File order is 12, 345, then 7, and the round-trip tests expect RemoteIds in exactly that
    // order across the two groups.
    return {{"TV", {WriteRemoteBlob(12, kPowerMute), WriteRemoteBlob(345, kVolume)}},
            {"DVD", {WriteRemoteBlob(7, {item("PID0043", 32, {0, 53})})}}};
}

// The 8-, 28- and 48-character widths give the record sizes checked in the layout test: a type
// takes 1 + 8 = 9 bytes, a brand 1 + 28 + 4 = 33, and a model 4 + (1 + 48) + 2 + 2 = 57.
TMDFYDeviceType type(std::string_view name) { return {ShortString<8>(name)}; }
TMDFYBrand brand(std::string_view name, int32_t first) { return {ShortString<28>(name), first}; }
TMDFYModel model(int32_t brand, std::string_view name, uint16_t type, uint16_t codeId) {
    return {brand, ShortString<48>(name), type, codeId};
}

// Brand first-model indices follow the model order: ACME starts at model 0 and owns models 0 and
// 1, while Zeta starts at model 2.
TMDFYFile sampleDb() {
    TMDFYFile db;
    db.DeviceTypes = {type("TV"), type("DVD")};
    db.Brands = {brand("ACME", 0), brand("Zeta", 2)};
    db.Models = {model(0, "tx-32 a.b", 0, 12), model(0, "T100", 0, 345), model(1, "Z1", 1, 7)};
    return db;
}

// Records each message text and answers Ok, so the tests can check which errors the loaders report
// without anything being shown.
class RecordingBoxes : public IMessageBoxes {
public:
    TMsgAnswer Show(const std::string& Text, const std::string&, TMsgButtons) override {
        shown.push_back(Text);
        return TMsgAnswer::Ok;
    }
    std::vector<std::string> shown;
};

class FactoryDbTest : public ::testing::Test {
protected:
    // Installs the recorder before each test. TearDown clears it, so no later test reports into
    // this instance.
    void SetUp() override {
        boxes = std::make_shared<RecordingBoxes>();
        SetMessageBoxes(boxes);
    }
    void TearDown() override { SetMessageBoxes(nullptr); }

    // Writes the decompressed key data as a file and loads it.
    int32_t loadContent(TFactoryDatabase& db, const Bytes& content) {
        folder.write("keysData.rif", DeflateBytes(content));
        return db.LoadKeysData(folder.data("keysData.rif"));
    }
    // Compresses the content before writing it, so the loader reads it the same way it reads a
    // saved file.
    int32_t loadDbContent(TFactoryDatabase& db, const Bytes& content) {
        folder.write("remote.db", DeflateBytes(content));
        return db.LoadRemoteDb(folder.data("remote.db"));
    }

    ProgramFolder folder;
    std::shared_ptr<RecordingBoxes> boxes;
};

// Overwrites four bytes at pos. The cast keeps the bit pattern, so -1 is stored as all ones.
void putI32(Bytes& b, size_t pos, int32_t v) {
    ByteWriter w(b);
    w.patchU32(pos, uint32_t(v));
}

// Sets the stored length to the content's own, so that a damage further in is what is met.
Bytes withLength(Bytes b, size_t at = KeysDataLengthOffset) {
    // Keys-data offset by default; the remote.db cases pass RemoteDbLengthOffset.
    putI32(b, at, int32_t(b.size()));
    return b;
}

} // namespace

// ---- code numbers ----

TEST(CodeNumbers, OffsetsKeepTheirRules) {
    // Each offset must lie in 0..9999 and end in 2, and no two may be equal. Since the conversion
    // cases wrap at 10000, a number's last digit is the id's last digit plus 2 (mod 10).
    std::set<int32_t> seen;
    for (int32_t o : CodeNumberOffsets) {
        EXPECT_GE(o, 0);
        EXPECT_LT(o, 10000);
        EXPECT_EQ(o % 10, 2);
        seen.insert(o);
    }
    EXPECT_EQ(seen.size(), CodeNumberOffsets.size());
}

// The cases fit an offset chosen by the id's last digit. 2538 and 9178 both end in 8 and both add
// 822. 9 and 9999 both add 8602, and 9999 + 8602 = 18601 wraps to 8601.
TEST(CodeNumbers, ConversionVectors) {
    struct Case {
        int32_t id, number;
    } cases[] = {
        {0, 4732},    // 0 + offset 0
        {1, 1863},    // 1 + offset 1
        {9, 8611},    // 9 + offset 9
        {9178, 0},    // 9178 + 822 = 10000 wraps to 0
        {9999, 8601}, // 9999 + 8602 - 10000
        {2538, 3360}, // 2538 + 822
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodeIdToDisplayNumber(c.id), c.number) << c.id;
        EXPECT_EQ(DisplayNumberToCodeId(c.number), c.id) << c.number;
    }
}

TEST(CodeNumbers, EveryIdBelowTenThousandRoundTrips) {
    std::set<int32_t> numbers;
    // Every id maps into 0..9999, back to itself, and to a distinct number, so the 10000 ids and
    // numbers pair off one to one.
    for (int32_t id = 0; id < 10000; ++id) {
        const int32_t n = CodeIdToDisplayNumber(id);
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 10000);
        ASSERT_EQ(DisplayNumberToCodeId(n), id);
        numbers.insert(n);
    }
    EXPECT_EQ(numbers.size(), 10000u);
}

TEST(CodeNumbers, DeviceTypeCharacters) {
    // Negative indices give 'X', 0 to 9 give their digit, and anything above 9 is held at '9'.
    const std::pair<int32_t, char> cases[] = {{-1, 'X'}, {-100, 'X'}, {0, '0'}, {5, '5'}, {9, '9'}, {10, '9'}, {12, '9'}};
    for (auto [index, c] : cases) EXPECT_EQ(DeviceTypeCodeChar(index), c) << index;
}

// ---- remote.db ----

TEST(RemoteDbFile, SearchKeys) {
    // The name is upper-cased before the ignore set is applied, and the set is used as written. So
    // "B" removes the b of "abc", but a lower-case "x" never matches the upper-cased X.
    struct Case {
        const char* name;
        const char* ignore;
        std::string key;
    } cases[] = {
        {"tx-32 a.b", " -.", "TX32AB"},
        {"tx-32 a.b", "", "TX-32 A.B"},
        {"tx-32", "x", "TX-32"}, // compared as they stand: a lower-case x does not match
        {"abc", "B", "AC"},
        {"", " ", ""},
    };
    for (const Case& c : cases) {
        TMDFYFile db;
        db.Models = {model(0, c.name, 0, 0)};
        BuildModelSearchKeys(c.ignore, db);
        ASSERT_EQ(db.SearchKeys.size(), 1u);
        EXPECT_EQ(db.SearchKeys[0].str(), c.key) << c.name << " / " << c.ignore;
    }
}

TEST(RemoteDbFile, SearchKeysOnePerModelAndRebuilt) {
    TMDFYFile db = sampleDb();
    // One key per model, in model order. The second build keeps the space that the first one
    // removed, so each build starts from the names again, not from the earlier keys.
    BuildModelSearchKeys(" ", db);
    ASSERT_EQ(db.SearchKeys.size(), 3u);
    EXPECT_EQ(db.SearchKeys[0].str(), "TX-32A.B");
    BuildModelSearchKeys("-", db);
    EXPECT_EQ(db.SearchKeys[0].str(), "TX32 A.B");
}

TEST(RemoteDbFile, ModelCount) {
    TMDFYFile db = sampleDb();
    // 1161 plus the models counted from each brand's first model. ACME's run covers models 0 and 1
    // (brand 0) and Zeta's covers model 2, giving 1161 + 3.
    EXPECT_EQ(GetModelCount(db), 1161 + 2 + 1);
    // A first model outside the table counts nothing; a run stops at another brand index.
    db.Brands.push_back(brand("Bad", 17));
    // Late starts at model 1, whose brand index is 0. Model 2 has brand 1, so the run stops there
    // and adds just 1, giving 1161 + 4.
    db.Brands.push_back(brand("Late", 1)); // model 1 and the run after it: model 1 only
    EXPECT_EQ(GetModelCount(db), 1161 + 2 + 1 + 1);
    // With model 2's brand index at -1, Zeta's run adds nothing, which takes the count back to
    // 1161 + 3.
    db.Models[2].BrandIndex = -1; // a negative brand index counts nothing
    EXPECT_EQ(GetModelCount(db), 1161 + 2 + 1);
    EXPECT_EQ(GetModelCount(TMDFYFile{}), 1161);
}

TEST_F(FactoryDbTest, RemoteDbRoundTrip) {
    ASSERT_TRUE(SaveRemoteDbFile(folder.data("remote.db"), sampleDb()));
    TFactoryDatabase db;
    ASSERT_EQ(db.LoadRemoteDb(folder.data("remote.db")), RemoteDbOk);
    EXPECT_EQ(db.RemoteDb(), sampleDb());
    EXPECT_EQ(db.GetDeviceTypeName(1), "DVD");
    EXPECT_EQ(db.GetBrandName(1), "Zeta");
    // Out-of-range indices, high or negative, give an empty name rather than failing.
    EXPECT_EQ(db.GetBrandName(2), "");
    EXPECT_EQ(db.GetDeviceTypeName(-1), "");
    EXPECT_EQ(db.GetModelCount(), 1161 + 3);
}

TEST_F(FactoryDbTest, RemoteDbLayoutIsByteExact) {
    // Five int32 header fields take 20 bytes, then 2 types, 2 brands and 3 models at their fixed
    // record sizes. Fields 1 to 3 hold the three counts, and field 4 holds the total length.
    const Bytes b = BuildRemoteDbContent(sampleDb());
    ASSERT_EQ(b.size(), 20u + 2 * 9 + 2 * 33 + 3 * 57);
    ByteReader r(b);
    int32_t v[5];
    for (int32_t& x : v) r.i32(x);
    EXPECT_EQ(v[1], 2);
    EXPECT_EQ(v[2], 2);
    EXPECT_EQ(v[3], 3);
    EXPECT_EQ(v[4], int32_t(b.size()));
    // Brand 1 at 20 + 18 + 33: name "Zeta", first model 2 at its offset 29.
    EXPECT_EQ(b[20 + 18 + 33], 4);
    EXPECT_EQ(b[20 + 18 + 33 + 29], 2);
    // Model 1 at 20 + 18 + 66 + 57: brand 0, name "T100", type at 53, code id 345 at 55.
    const size_t m1 = 20 + 18 + 66 + 57;
    EXPECT_EQ(b[m1 + 4], 4);
    // The code id is stored as a 16-bit little-endian value at offset 55 of the model record.
    EXPECT_EQ(b[m1 + 55] | b[m1 + 56] << 8, 345);
}

// Each damaged case must give RemoteDbWrongSize and leave the database empty. Offsets 4, 8 and 12
// are the type, brand and model counts, and byte 20 is the first type's name length.
TEST_F(FactoryDbTest, DamagedRemoteDbGivesItsResult) {
    const Bytes good = BuildRemoteDbContent(sampleDb());
    auto patched = [&](size_t pos, int32_t v) {
        Bytes b = good;
        putI32(b, pos, v);
        return b;
    };
    Bytes longer = good;
    longer.push_back(0);
    Bytes badName = good;
    badName[20] = 9; // device-type name of 9 characters in an 8-character field
    struct Case {
        const char* what;
        Bytes content;
        int32_t result;
    } cases[] = {
        {"one byte more than stored", longer, RemoteDbWrongSize},
        {"cut inside the models", withLength(Bytes(good.begin(), good.end() - 10), RemoteDbLengthOffset),
         RemoteDbWrongSize},
        {"model count too large", patched(12, 4), RemoteDbWrongSize},
        {"huge brand count", patched(8, 0x7FFFFFFF), RemoteDbWrongSize},
        {"negative type count", patched(4, -1), RemoteDbWrongSize},
        {"header cut short", Bytes(good.begin(), good.begin() + 12), RemoteDbWrongSize},
        {"name length past its field", badName, RemoteDbWrongSize},
    };
    for (const Case& c : cases) {
        TFactoryDatabase db;
        EXPECT_EQ(loadDbContent(db, c.content), c.result) << c.what;
        EXPECT_TRUE(db.RemoteDb().Models.empty()) << c.what;
        EXPECT_TRUE(db.RemoteDb().DeviceTypes.empty()) << c.what;
    }
    TFactoryDatabase db;
    // A missing file and five bytes that do not inflate both give RemoteDbMissing, not WrongSize.
    EXPECT_EQ(db.LoadRemoteDb(folder.data("nothing.db")), RemoteDbMissing);
    folder.write("remote.db", {0x78, 0x9c, 1, 2, 3});
    EXPECT_EQ(db.LoadRemoteDb(folder.data("remote.db")), RemoteDbMissing);
}

// ---- keysData.rif ----

TEST_F(FactoryDbTest, KeysDataLayoutIsByteExact) {
    const Bytes blob = WriteRemoteBlob(345, kVolume);
    // A blob is the id as a length byte plus a 5-character field, then a key-count byte at 6, so 7
    // bytes, followed by 42 bytes per key.
    ASSERT_EQ(blob.size(), 7u + 2 * 42);
    EXPECT_EQ(std::string(blob.begin(), blob.begin() + 4), "\x03" "345");
    EXPECT_EQ(blob[6], 2);
    // Within a key, the PID is a length byte plus its characters, KeyId is at 9, and the values
    // start at 10 with the low byte first. Here 18 is the first value of key 14.
    EXPECT_EQ(std::string(blob.begin() + 7, blob.begin() + 15), "\x07PID0019");
    EXPECT_EQ(blob[7 + 9], 14);
    EXPECT_EQ(blob[7 + 10], 18);
    EXPECT_EQ(blob[7 + 42 + 9], 15);

    const Bytes c = BuildKeysDataContent({{"TV", {blob}}}, true, 5);
    // The layout is a 236-byte header, then the skip block of the stored size (5 here), an
    // 801-byte group head, a 4-byte group block length, a 4-byte remote count, and each blob
    // behind a 4-byte length.
    ASSERT_EQ(c.size(), 236u + 5 + 801 + 4 + 4 + 4 + blob.size());
    ByteReader r(c);
    int32_t length = 0, groups = 0, skip = 0;
    r.seek(98);
    r.i32(length);
    EXPECT_EQ(length, int32_t(c.size()));
    // The flag byte sits between the stored length at 98 and the group count at 103. The skip size
    // follows at 107.
    EXPECT_EQ(c[102], 1);
    r.seek(103);
    r.i32(groups);
    r.i32(skip);
    EXPECT_EQ(groups, 1);
    EXPECT_EQ(skip, 5);
    const size_t entries = 236 + 5 + 801 + 4;
    EXPECT_EQ(c[entries], 1);                   // one entry
    // Only the low byte of the length is compared. It equals blob.size() because the blob is 91
    // bytes.
    EXPECT_EQ(c[entries + 4], blob.size());      // its length
    EXPECT_EQ(c[entries + 8], 3);                // the blob
}

TEST_F(FactoryDbTest, KeysDataRoundTrip) {
    ASSERT_TRUE(SaveKeysDataFile(folder.data("keysData.rif"), sampleGroups()));
    TFactoryDatabase db;
    ASSERT_EQ(db.LoadKeysData(folder.data("keysData.rif")), KeysDataOk);
    // Ids are listed in file order across all groups. IndexOfRemoteId and FindRemoteIdIndex both
    // return that position, or -1 when the id is absent.
    EXPECT_EQ(db.RemoteIds(), (TIRIntegerArr{12, 345, 7}));
    EXPECT_EQ(db.IndexOfRemoteId(345), 1);
    EXPECT_EQ(db.FindRemoteIdIndex(7), 2);
    EXPECT_EQ(db.IndexOfRemoteId(8), -1);

    TLFURmtorKeyDataItems items;
    db.LoadRemoteKeys(345, items);
    EXPECT_EQ(items, kVolume);
    TLFURmtorKeyDataItems none;
    db.LoadRemoteKeys(99, none);
    EXPECT_TRUE(none.empty());

    TLFURmtorKeyDataItemsGroupS groups;
    // Gives one entry per blob, carrying its id and keys. No message is shown, and saving leaves a
    // single file in the folder.
    db.LoadAllRemoteGroups(groups);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0], (TLFURmtorKeyDataItemsGroup{12, kPowerMute}));
    EXPECT_EQ(groups[2].RemoteId, 7);
    EXPECT_TRUE(boxes->shown.empty());
    EXPECT_EQ(folder.fileCount(), 1u);
}

TEST_F(FactoryDbTest, WhichBlobsAreListed) {
    const TLFURmtorKeyDataItems one = {item("PID0001", 0, {1, 2})};
    Bytes shortBlob = WriteRemoteBlob(55, one);
    shortBlob.resize(6);
    Bytes overflowing = WriteRemoteBlob(56, one);
    overflowing[6] = 2; // claims two keys, holds one
    // Built with a 4-character id so that raising its length byte to 6 points past the 5-character
    // field.
    Bytes longId = WriteRemoteBlob("1234", one);
    longId[0] = 6; // id length past its 5-character field
    TKeysDataGroups groups = {{"G",
                               {WriteRemoteBlob("01234", one), WriteRemoteBlob("12a", one), WriteRemoteBlob(77, {}),
                                shortBlob, Bytes{}, overflowing, longId, WriteRemoteBlob("", one),
                                WriteRemoteBlob(88, one), WriteRemoteBlob(88, kVolume)}}};
    TFactoryDatabase db;
    ASSERT_EQ(loadContent(db, BuildKeysDataContent(groups)), KeysDataOk);
    // Only blobs that parse with keys and a numeric id are listed. "01234" reads as 1234, while
    // "12a", the empty-key 77, every damaged blob and the empty id are left out. Both 88s are
    // listed, and the index is the first one's.
    EXPECT_EQ(db.RemoteIds(), (TIRIntegerArr{1234, 88, 88}));
    EXPECT_EQ(db.IndexOfRemoteId(88), 1);

    TLFURmtorKeyDataItems items;
    db.LoadRemoteKeys(88, items); // the first blob with the id
    EXPECT_EQ(items, one);
    items = kVolume;
    // 77 is not listed, yet the lookup still finds its blob and clears items to its empty key
    // list.
    db.LoadRemoteKeys(77, items); // found, with no keys
    EXPECT_TRUE(items.empty());
    items = kVolume;
    db.LoadRemoteKeys(56, items); // damaged: not found, left as it was
    EXPECT_EQ(items, kVolume);

    TLFURmtorKeyDataItemsGroupS all;
    db.LoadAllRemoteGroups(all);
    std::vector<int32_t> ids;
    for (const auto& g : all) ids.push_back(g.RemoteId);
    // Every blob keeps its place. Those whose id does not parse as a number get -1, and the
    // overflowing blob at 5 also has no keys.
    EXPECT_EQ(ids, (std::vector<int32_t>{1234, -1, 77, -1, -1, -1, -1, -1, 88, 88}));
    EXPECT_EQ(all[0].Keys, one);
    EXPECT_TRUE(all[5].Keys.empty());
}

TEST_F(FactoryDbTest, AListedRemoteGivesItsKeysPastAnEmptyBlobOfItsId) {
    const TLFURmtorKeyDataItems one = {item("PID0001", 0, {1, 2})};
    TKeysDataGroups groups = {{"G", {WriteRemoteBlob(77, {}), WriteRemoteBlob(77, one)}}};
    TFactoryDatabase db;
    ASSERT_EQ(loadContent(db, BuildKeysDataContent(groups)), KeysDataOk);
    // The id is listed once. The lookup returns the keys of the listed blob instead of stopping at
    // the earlier empty blob with the same id.
    EXPECT_EQ(db.RemoteIds(), (TIRIntegerArr{77}));
    TLFURmtorKeyDataItems items;
    db.LoadRemoteKeys(77, items);
    EXPECT_EQ(items, one);
}

TEST_F(FactoryDbTest, HeaderFlagZeroLoadsWithoutRemotes) {
    TFactoryDatabase db;
    // With the header flag at 0 the load still succeeds, but no remote id is listed.
    EXPECT_EQ(loadContent(db, BuildKeysDataContent(sampleGroups(), false)), KeysDataOk);
    EXPECT_TRUE(db.RemoteIds().empty());
}

TEST_F(FactoryDbTest, SkippedBlockIsSkipped) {
    TFactoryDatabase db;
    // A 1000-byte skip block is passed over, and the groups behind it still load.
    EXPECT_EQ(loadContent(db, BuildKeysDataContent(sampleGroups(), true, 1000)), KeysDataOk);
    EXPECT_EQ(db.RemoteIds(), (TIRIntegerArr{12, 345, 7}));
}

TEST_F(FactoryDbTest, DamagedKeysDataFails) {
    const Bytes good = BuildKeysDataContent(sampleGroups());
    // group0 is where the first group begins; count0 is its remote count, past the group head and
    // the group block length.
    const size_t group0 = KeysDataHeaderSize;
    const size_t count0 = group0 + KeysDataGroupHeadSize + 4;
    auto patched = [&](size_t pos, int32_t v) {
        Bytes b = good;
        putI32(b, pos, v);
        return b;
    };
    Bytes longer = good;
    longer.push_back(0);
    struct Case {
        const char* what;
        Bytes content;
    } cases[] = {
        {"one byte more than stored", longer},
        {"stored length one less", patched(KeysDataLengthOffset, int32_t(good.size()) - 1)},
        {"shorter than the header", withLength(Bytes(good.begin(), good.begin() + 200))},
        {"cut inside a blob", withLength(Bytes(good.begin(), good.end() - 3))},
        {"group count one too many", patched(KeysDataGroupCountOffset, 3)},
        {"huge group count", patched(KeysDataGroupCountOffset, 0x7FFFFFFF)},
        {"negative group count", patched(KeysDataGroupCountOffset, -1)},
        {"skipped block past the end", patched(KeysDataSkipOffset, 1 << 30)},
        {"group block past the end", patched(group0 + KeysDataGroupHeadSize, 1 << 30)},
        {"huge remote count", patched(count0, 0x7FFFFFFF)},
        {"remote count one too many", patched(count0, 3)},
        {"blob length past the end", patched(count0 + 4, 1 << 30)},
        {"negative blob length", patched(count0 + 4, -5)},
    };
    for (const Case& c : cases) {
        TFactoryDatabase db;
        // Each case must fail and list no ids. The following lookups each show the keysdb error
        // once, so the two calls give exactly two messages.
        EXPECT_EQ(loadContent(db, c.content), KeysDataFailed) << c.what;
        EXPECT_TRUE(db.RemoteIds().empty()) << c.what;
        // A lookup in the damaged stream reports it and finds nothing.
        boxes->shown.clear();
        TLFURmtorKeyDataItems items;
        db.LoadRemoteKeys(12, items);
        EXPECT_TRUE(items.empty()) << c.what;
        TLFURmtorKeyDataItemsGroupS groups;
        db.LoadAllRemoteGroups(groups);
        EXPECT_TRUE(groups.empty()) << c.what;
        EXPECT_EQ(boxes->shown, (std::vector<std::string>{"sys file keysdb:error!", "sys file keysdb:error!"}))
            << c.what;
    }
}

TEST_F(FactoryDbTest, MissingOrUndecodableKeysDataFails) {
    TFactoryDatabase db;
    // A missing file, bytes that do not inflate, and a truncated compressed file all fail.
    EXPECT_EQ(db.LoadKeysData(folder.data("keysData.rif")), KeysDataFailed);
    folder.write("keysData.rif", {1, 2, 3, 4});
    EXPECT_EQ(db.LoadKeysData(folder.data("keysData.rif")), KeysDataFailed);
    Bytes cut = WriteKeysDataFile(sampleGroups());
    cut.resize(cut.size() / 2);
    folder.write("keysData.rif", cut);
    EXPECT_EQ(db.LoadKeysData(folder.data("keysData.rif")), KeysDataFailed);
    // An empty stream: lookups do nothing, silently.
    TLFURmtorKeyDataItems items;
    // Unlike the damaged-content cases, nothing is reported here and the lookup gives an empty
    // result.
    db.LoadRemoteKeys(12, items);
    EXPECT_TRUE(items.empty());
    EXPECT_TRUE(boxes->shown.empty());
}

// ---- keys of the code set ----

TEST_F(FactoryDbTest, RemoteAsKeys) {
    // The catalog maps PIDs to protocols, and keyname.ini defines TV and DVD sets that name keys
    // by KeyId.
    InstallCatalog({{"PID0001", "NEC"}, {"PID0019", "SIRC"}});
    folder.writeText("keyname.ini", "[option]\ncount=2\n0=TV\n1=DVD\n[TV]\n0=POWER\n1=MUTE\n[DVD]\n0=ON/OFF\n1=SILENT\n");
    LoadKeyNameSets(folder.root());
    // PID9999 and "  " are not in the catalog and are dropped. "pid0019" still matches PID0019, as
    // protocol 1. The value 4294967295 must come through unsigned.
    const TLFURmtorKeyDataItems keys = {item("PID0001", 0, {4294967295u, 2, 3, 4, 5, 6, 7, 8}),
                                        item("PID9999", 1, {1}), item("  ", 1, {1}), item("pid0019", 1, {9})};
    TFactoryDatabase db;
    ASSERT_EQ(loadContent(db, BuildKeysDataContent({{"G", {WriteRemoteBlob(5, keys)}}})), KeysDataOk);

    _TPX_Keys out;
    // "MY DVD" picks the DVD set, so KeyId 0 is named ON/OFF and KeyId 1 SILENT.
    db.LoadRemoteAsKeys("MY DVD", 0, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].ProtocolIndex, 0);
    EXPECT_EQ(out[0].KeyId, 0);
    EXPECT_EQ(out[0].KeyName.str(), "ON/OFF");
    EXPECT_EQ(out[0].Params, (TKeyParams{4294967295LL, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(out[0].RawWave.Durations.empty());
    EXPECT_EQ(out[1].ProtocolIndex, 1);
    EXPECT_EQ(out[1].KeyName.str(), "SILENT");

    // With no matching set, the first set (TV) names the keys.
    db.LoadRemoteAsKeys("CAMERA", 0, out); // no set: the first one
    EXPECT_EQ(out[0].KeyName.str(), "POWER");
    // Index 1 is past the only listed remote, and -1 is below it. Both leave out empty, even
    // though it held keys before.
    db.LoadRemoteAsKeys("TV", 1, out);
    EXPECT_TRUE(out.empty());
    db.LoadRemoteAsKeys("TV", -1, out);
    EXPECT_TRUE(out.empty());
}

TEST_F(FactoryDbTest, RemoteByCodeText) {
    const int32_t idOfZero = DisplayNumberToCodeId(0);
    const int32_t idOf1234 = DisplayNumberToCodeId(1234);
    TFactoryDatabase db;
    ASSERT_EQ(loadContent(db, BuildKeysDataContent({{"G", {WriteRemoteBlob(idOfZero, kPowerMute),
                                                           WriteRemoteBlob(idOf1234, kVolume)}}})),
              KeysDataOk);
    struct Case {
        const char* text;
        int32_t index;
    } cases[] = {
        {"10000", 0}, {"90000", 0}, {"51234", 1}, {" 1234", 1}, {"1000", -1},  {"100000", -1},
        {"1O000", -1}, {"", -1},     {"     ", -1}, {"1234 ", -1}, {"12345", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(db.FindRemoteByCodeText(c.text), c.index) << '"' << c.text << '"';
}

// ---- the live database and the update's test load ----

TEST_F(FactoryDbTest, TestingDownloadedFilesLeavesTheLiveDataAlone) {
    ASSERT_TRUE(SaveKeysDataFile(folder.data("keysData.rif"), sampleGroups()));
    ASSERT_TRUE(SaveRemoteDbFile(folder.data("remote.db"), sampleDb()));
    ASSERT_EQ(FactoryDb.LoadKeysData(folder.data("keysData.rif")), KeysDataOk);
    ASSERT_EQ(FactoryDb.LoadRemoteDb(folder.data("remote.db")), RemoteDbOk);

    folder.write("bad.rif", {1, 2, 3});
    folder.write("bad.db", {1, 2, 3});
    // The Test* loaders report on a file without touching FactoryDb. Junk gives KeysDataFailed for
    // keys data and RemoteDbMissing for remote.db.
    EXPECT_EQ(TestKeysDataFile(folder.data("bad.rif")), KeysDataFailed);
    EXPECT_EQ(TestRemoteDbFile(folder.data("bad.db")), RemoteDbMissing);
    TKeysDataGroups other = {{"G", {WriteRemoteBlob(999, kVolume)}}};
    ASSERT_TRUE(SaveKeysDataFile(folder.data("new.rif"), other));
    EXPECT_EQ(TestKeysDataFile(folder.data("new.rif")), KeysDataOk);

    EXPECT_EQ(FactoryDb.RemoteIds(), (TIRIntegerArr{12, 345, 7}));
    EXPECT_EQ(FactoryDb.RemoteDb(), sampleDb());
    TLFURmtorKeyDataItems items;
    FactoryDb.LoadRemoteKeys(12, items);
    EXPECT_EQ(items, kPowerMute);

    // Accepted files are loaded into a fresh database and moved in.
    TFactoryDatabase fresh;
    ASSERT_EQ(fresh.LoadKeysData(folder.data("new.rif")), KeysDataOk);
    // The move assignment replaces the whole live database, so the old ids and the remote.db data
    // are no longer listed afterwards.
    FactoryDb = std::move(fresh);
    EXPECT_EQ(FactoryDb.RemoteIds(), (TIRIntegerArr{999}));
    EXPECT_EQ(FactoryDb.IndexOfRemoteId(999), 0);
    FactoryDb.LoadRemoteKeys(999, items);
    EXPECT_EQ(items, kVolume);
}
