/*
 * Tests the model file reader against files built by WriteModelFile. Sample records are written in
 * each layout and read back, either by ParseModelFile from bytes or through LoadModelRecords and
 * the query functions once ProgramFolder has placed the file. asStoredIn gives what a layout keeps
 * of a record, and round trips compare against that. Damage tests patch or cut bytes at fixed
 * offsets and count the records that still come back. The ModelQueries fixture writes four records
 * in SetUp for lookups by id, position and family.
 */
#include <gtest/gtest.h>

#include "CodedataFixtures.h"
#include "codedata/ModelFile.h"
#include "lib/ModelFileWriter.h"

using namespace irt;
using namespace irt::test;

namespace {

// A layout value with no named constant, used as the "Oldest" case and in the tests of that
// layout's limits.
constexpr uint16_t OldestFormat = 0x0001;

// Byte i is seed + 7i kept to its low 8 bits, so records can be told apart; seed 9 at i = 40 gives
// 289, stored as 33.
TSSByteArray picture(size_t n, uint8_t seed) {
    TSSByteArray b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

// Sets PictureSize and DataSize together from the byte count, so a 300-byte picture gives 300 for
// both.
void setPicture(TMyModelRecord& m, TSSByteArray data) {
    m.Data = std::move(data);
    m.PictureSize = m.DataSize = static_cast<int32_t>(m.Data.size());
}

// Three models that every layout can hold (at most 55 keys, key indexes below 256).
TMyModelRecords sampleModels() {
    // Keys 3, 5 and 7 get values other than the defaults, so the round trip shows that the
    // disabled flag, the key type and the extra byte survive each layout.
    TMyModelRecord a = MakeNumberedModel(0x0101, 0, 48, {"TV", "DVD", "SAT", "AUDIO"});
    a.ModelName = "IR-4 Universal";
    a.ChipType = 1;
    a.Keys[3].Disabled = 1;
    a.Keys[5].KeyType = 254;
    a.Keys[7].Extra = 0x5A;
    setPicture(a, picture(10, 1));

    // Record b is the one the deleted-record tests mark deleted, and the one whose name is looked
    // up by id 513.
    TMyModelRecord b = MakeNumberedModel(513, 1, 40, {"TV", "SAT"});
    b.DoublePages = true;
    b.KeySetOffset = 20;

    // Record c fills the limits: 55 keys, eight page names with a long first one, a 24-character
    // name, list flags on the first and last key, and a 300-byte picture.
    TMyModelRecord c = MakeNumberedModel(77777, 1, 55, {"PAGE-NAME-ONE-1", "P2", "P3", "P4", "P5", "P6", "P7", "P8"});
    c.ModelName = "A model name of 24 chars";
    c.ChipType = 5;
    c.Keys[0].ListFlag = 1;
    c.Keys[54].ListFlag = 1;
    setPicture(c, picture(300, 9));
    return {a, b, c};
}

// What a layout keeps of a record.
TMyModelRecord asStoredIn(uint16_t format, TMyModelRecord m) {
    // The chip type is kept only by F001, F000 and 1237, the deleted flag only by F001 and F000,
    // and key list flags only by F001 and 1237; every other field is expected back as written.
    bool hasChip = format == ModelFormatF001 || format == ModelFormatF000 || format == ModelFormat1237;
    bool hasDeleted = format == ModelFormatF001 || format == ModelFormatF000;
    bool hasListFlags = format == ModelFormatF001 || format == ModelFormat1237;
    if (!hasChip) m.ChipType = 0;
    if (!hasDeleted) m.Deleted = false;
    if (!hasListFlags)
        for (auto& k : m.Keys) k.ListFlag = 0;
    return m;
}

struct LayoutCase {
    const char* name;
    uint16_t format;
};
// Lets gtest print a case by its name in place of its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class ModelFileLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ModelFileLayouts, RoundTripThroughTheReader) {
    const uint16_t format = GetParam().format;
    TMyModelRecords models = sampleModels();
    TMyModelRecords read;
    ASSERT_TRUE(ParseModelFile(WriteModelFile(models, format), read));
    ASSERT_EQ(read.size(), models.size());
    for (size_t i = 0; i < models.size(); ++i) {
        SCOPED_TRACE(i);
        TMyModelRecord expected = asStoredIn(format, models[i]);
        EXPECT_EQ(read[i].ModelName, expected.ModelName);
        // Name, keys and page names are compared before the whole record, so a failure points at
        // the field that differs.
        EXPECT_EQ(read[i].Keys, expected.Keys);
        EXPECT_EQ(read[i].PageNames, expected.PageNames);
        EXPECT_EQ(read[i], expected);
    }
}

TEST_P(ModelFileLayouts, LoadsThroughTheProgramFolder) {
    ProgramFolder folder;
    folder.write("Model.rmf", WriteModelFile(sampleModels(), GetParam().format));
    TMyModelRecords read;
    ASSERT_TRUE(LoadModelRecords(read, true));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[2].ModelId, 77777);
    EXPECT_EQ(GetModelName(513, true, 1), "Model 513");
}

INSTANTIATE_TEST_SUITE_P(AllLayouts, ModelFileLayouts,
                         ::testing::Values(LayoutCase{"F001", ModelFormatF001}, LayoutCase{"F000", ModelFormatF000},
                                           LayoutCase{"L1237", ModelFormat1237}, LayoutCase{"L1235", ModelFormat1235},
                                           LayoutCase{"L1234", ModelFormat1234}, LayoutCase{"Oldest", OldestFormat}),
                         [](const auto& info) { return std::string(info.param.name); });

class ModelFileDeleted : public ::testing::TestWithParam<LayoutCase> {};

// Runs only on the two layouts that store a deleted flag. With the first argument true, loading
// drops record b and leaves 2 records; with false, all 3 come back. FindModelRecord still reports
// c at file position 2.
TEST_P(ModelFileDeleted, DeletedRecordsAreSkippedAndStillCountInFilePositions) {
    ProgramFolder folder;
    TMyModelRecords models = sampleModels();
    models[1].Deleted = true;
    folder.write("model.RMF", WriteModelFile(models, GetParam().format));

    TMyModelRecords list;
    ASSERT_TRUE(LoadModelRecords(list, true));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].ModelId, 77777);
    ASSERT_TRUE(LoadModelRecords(list, false));
    EXPECT_EQ(list.size(), 3u);

    TMyModelRecord rec;
    EXPECT_EQ(FindModelRecord(rec, 77777, false, true), 2);
    EXPECT_EQ(FindModelRecord(rec, 513, false, true), -1);
    EXPECT_FALSE(ReadModelRecordById(rec, 513));
    EXPECT_EQ(CountModelsById(513, false, 0), 0);
    // List indexes skip the deleted record.
    EXPECT_EQ(GetModelRecord(rec, 1, false, true), 1);
    EXPECT_EQ(rec.ModelId, 77777);
}

INSTANTIATE_TEST_SUITE_P(LayoutsWithDeletedFlag, ModelFileDeleted,
                         ::testing::Values(LayoutCase{"F001", ModelFormatF001}, LayoutCase{"F000", ModelFormatF000}),
                         [](const auto& info) { return std::string(info.param.name); });

// Key 4 is given the code of listed key 1, and the 1237 reader flags both, giving 0 1 0 0 1 0 for
// keys 0 to 5.
TEST(ModelFile, L1237MarksKeysWhoseCodeIsInTheKeyList) {
    TMyModelRecord m = MakeNumberedModel(1, 0, 6);
    m.Keys[4].KeyCode = 2; // shares its code with the listed key 1
    m.Keys[1].ListFlag = 1;
    TMyModelRecords read;
    ASSERT_TRUE(ParseModelFile(WriteModelFile({m}, ModelFormat1237), read));
    ASSERT_EQ(read.size(), 1u);
    std::vector<int> flags;
    for (size_t i = 0; i < 6; ++i) flags.push_back(read[0].Keys[i].ListFlag);
    EXPECT_EQ(flags, (std::vector<int>{0, 1, 0, 0, 1, 0}));
}

// KeyCount is written as 60, but the reader stops at 55 keys. It ignores the "BAD" bytes placed
// where a 56th key would begin, leaves Keys[55] empty and still reads both page names.
TEST(ModelFile, OldestLayoutReadsOnlyTheKeysBeforeThePageFields) {
    TMyModelRecord m = MakeNumberedModel(9, 0, 55, {"TV", "DVD"});
    m.KeyCount = 60; // more than the layout has room for
    Bytes file = WriteModelFile({m}, OldestFormat);
    // Bytes where a 56th key would start: they belong to the page fields' neighbourhood.
    const size_t key56 = ModelFileHeaderSize + 40 + 55 * 23;
    file[key56] = 3;
    file[key56 + 1] = 'B';
    file[key56 + 2] = 'A';
    file[key56 + 3] = 'D';
    TMyModelRecords read;
    ASSERT_TRUE(ParseModelFile(file, read));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].KeyCount, 55);
    EXPECT_EQ(read[0].Keys[54].Name, "K55");
    EXPECT_EQ(read[0].Keys[55], TModelKey{});
    EXPECT_EQ(read[0].PageCount, 2);
    EXPECT_EQ(read[0].PageNames[1], "DVD");
}

TEST(ModelFile, PageNamesOfSomeLayoutsAreTrimmed) {
    TMyModelRecord m = MakeNumberedModel(1, 0, 2, {" TV ", "DVD  "});
    // F000, 1235 and 1237 trim spaces from page names; 1234 and F001 keep them as written.
    for (auto [format, trimmed] : {std::pair{ModelFormatF000, true}, {ModelFormat1235, true}, {ModelFormat1237, true},
                                   {ModelFormat1234, false}, {ModelFormatF001, false}}) {
        TMyModelRecords read;
        ASSERT_TRUE(ParseModelFile(WriteModelFile({m}, format), read));
        EXPECT_EQ(read[0].PageNames[0], trimmed ? "TV" : " TV ") << std::hex << format;
        EXPECT_EQ(read[0].PageNames[1], trimmed ? "DVD" : "DVD  ") << std::hex << format;
    }
}

// Damaged files: every count, size and length is checked against the bytes.
struct DamageCase {
    // Text shown by SCOPED_TRACE; the case below is also chosen by this text.
    const char* what;
    uint16_t format;
    // Where the bytes are copied in; an empty list leaves the file unchanged.
    size_t offset; // in the file
    std::vector<uint8_t> bytes;
    // Bytes cut from the end of the file after patching.
    size_t truncateBy;
    size_t expectRecords;
};

// A negative count gives no records; a count of 50 gives only the 2 present. A patched picture
// size in the first record, or a final record cut by one byte, drops that record and any after it.
TEST(ModelFile, DamagedFilesGiveTheCompleteRecordsAndNoMore) {
    const size_t first = ModelFileHeaderSize;
    const DamageCase cases[] = {
        {"negative record count", ModelFormatF001, 0, {0xFF, 0xFF, 0xFF, 0xFF}, 0, 0},
        {"count above the records present", ModelFormatF001, 0, {50, 0, 0, 0}, 0, 2},
        {"picture size beyond the file", ModelFormatF001, first + 2729, {0xFF, 0xFF, 0xFF, 0x7F}, 0, 0},
        {"negative picture data size", ModelFormatF001, first + 2729, {0xFE, 0xFF, 0xFF, 0xFF}, 0, 0},
        {"last record cut short", ModelFormatF000, 0, {}, 1, 1},
        {"huge picture of a $1234 record", ModelFormat1234, first + 2497, {0, 0, 0, 0x40}, 0, 0},
        {"file shorter than its header", ModelFormatF001, 0, {}, 0, 0},
    };
    TMyModelRecord a = MakeNumberedModel(1, 0, 3), b = MakeNumberedModel(2, 0, 3);
    setPicture(a, picture(20, 3));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = WriteModelFile({a, b}, c.format);
        std::copy(c.bytes.begin(), c.bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(c.offset));
        file.resize(file.size() - c.truncateBy);
        // Chosen by name because no offset and byte list can express it; the file is cut to 100
        // bytes.
        if (std::string(c.what) == "file shorter than its header") file.resize(100);
        TMyModelRecords read;
        // The return value is not checked; only the number of records counts.
        ParseModelFile(file, read);
        EXPECT_EQ(read.size(), c.expectRecords);
    }
}

// Values beyond a field are clamped rather than rejected: parsing still succeeds, with the key
// count at ModelKeyCapacity, the page count at ModelPageNameCount, the name at 24 characters and
// the key name at 15.
TEST(ModelFile, CountsAndLengthsAreKeptWithinTheirFields) {
    TMyModelRecord m = MakeNumberedModel(1, 1, 3, {"TV"});
    Bytes file = WriteModelFile({m}, ModelFormat1235);
    const size_t rec = ModelFileHeaderSize;
    file[rec + 32] = 200; // key count beyond the 111 keys
    file[rec + 37] = 12;  // page count beyond the 8 page names
    file[rec + 0] = 250;  // name length beyond its field
    file[rec + 174] = 99; // key name length beyond its field
    TMyModelRecords read;
    ASSERT_TRUE(ParseModelFile(file, read));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].KeyCount, ModelKeyCapacity);
    EXPECT_EQ(read[0].PageCount, ModelPageNameCount);
    EXPECT_EQ(read[0].ModelName.size(), 24u);
    EXPECT_EQ(read[0].Keys[0].Name.size(), 15u);
}

// The patched size is larger than the layout's room, so DataSize and Data are cut to
// ModelOldestPictureRoom, and the first 100 bytes still equal the picture written.
TEST(ModelFile, OldestLayoutCutsAPictureLargerThanItsRoom) {
    TMyModelRecord m = MakeNumberedModel(1, 0, 3);
    setPicture(m, picture(100, 5));
    Bytes file = WriteModelFile({m}, OldestFormat);
    const size_t size = ModelFileHeaderSize + 1452;
    file[size] = 0xFF;
    file[size + 1] = 0xFF;
    file[size + 2] = 0x0F;
    file[size + 3] = 0;
    TMyModelRecords read;
    ASSERT_TRUE(ParseModelFile(file, read));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].DataSize, int32_t(ModelOldestPictureRoom));
    EXPECT_EQ(read[0].Data.size(), ModelOldestPictureRoom);
    EXPECT_TRUE(std::equal(m.Data.begin(), m.Data.end(), read[0].Data.begin()));
}

// No file is written. The list held one record and must come back empty, and every query reports
// no result.
TEST(ModelFile, MissingFileGivesEmptyResults) {
    ProgramFolder folder;
    TMyModelRecords list{MakeNumberedModel(1, 0, 1)};
    TMyModelRecord rec;
    EXPECT_FALSE(LoadModelRecords(list, true));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(FindModelRecord(rec, 1, true, false), -1);
    EXPECT_EQ(GetModelRecord(rec, 0, true, false), -1);
    EXPECT_FALSE(ReadModelRecordById(rec, 1));
    EXPECT_EQ(CountModelsById(1, false, 0), 0);
    EXPECT_EQ(GetModelName(1, false, 0), "");
}

class ModelQueries : public ::testing::Test {
protected:
    // Family 0 is the IR record and families 1 and 2 are USB; ids 10 and 30 make the family rules
    // visible.
    void SetUp() override {
        // Positions: 0 IR id 10, 1 USB id 10, 2 family-2 id 30, 3 USB id 40.
        TMyModelRecords models{MakeNumberedModel(10, 0, 2), MakeNumberedModel(10, 1, 2), MakeNumberedModel(30, 2, 2),
                               MakeNumberedModel(40, 1, 2)};
        models[1].ModelName = "USB ten";
        folder.write("model.RMF", WriteModelFile(models));
    }
    ProgramFolder folder;
    TMyModelRecord rec;
};

// Id 10 gives position 0 for IR and 1 for USB; id 30 is found for USB because its family 2 is
// nonzero. Missing id 99 falls back, when the third argument is true, to the first record of the
// wanted kind: 1 for USB, 0 for IR.
TEST_F(ModelQueries, FindModelRecordTakesAnyNonZeroFamilyForUsbAndFallsBack) {
    EXPECT_EQ(FindModelRecord(rec, 10, false, false), 0);
    EXPECT_EQ(FindModelRecord(rec, 10, false, true), 1);
    EXPECT_EQ(FindModelRecord(rec, 30, false, true), 2);
    EXPECT_EQ(FindModelRecord(rec, 30, false, false), -1);
    EXPECT_EQ(FindModelRecord(rec, 99, true, true), 1);
    EXPECT_EQ(FindModelRecord(rec, 99, true, false), 0);
    EXPECT_EQ(FindModelRecord(rec, 99, false, true), -1);
}

// Position 2 has family 2, not exactly 1, so it fails unless the fallback gives USB position 1.
// Position 17 with fallback gives IR position 0, and position -1 without it gives -1.
TEST_F(ModelQueries, GetModelRecordWantsFamilyOneExactly) {
    EXPECT_EQ(GetModelRecord(rec, 2, false, true), -1);
    EXPECT_EQ(GetModelRecord(rec, 2, true, true), 1);
    EXPECT_EQ(GetModelRecord(rec, 3, false, true), 3);
    EXPECT_EQ(rec.ModelId, 40);
    EXPECT_EQ(GetModelRecord(rec, 17, true, false), 0);
    EXPECT_EQ(GetModelRecord(rec, -1, false, false), -1);
}

// With the family check off, both id 10 records count. The name by id comes from the record of the
// family asked for, or from the first record when no family is checked.
TEST_F(ModelQueries, CountsAndNamesByIdWithAndWithoutFamily) {
    EXPECT_EQ(CountModelsById(10, false, 0), 2);
    EXPECT_EQ(CountModelsById(10, true, 1), 1);
    EXPECT_EQ(CountModelsById(10, true, 2), 0);
    EXPECT_EQ(GetModelName(10, true, 1), "USB ten");
    EXPECT_EQ(GetModelName(10, false, 0), "Model 10");
    EXPECT_TRUE(ReadModelRecordById(rec, 30));
    EXPECT_EQ(rec.UsbFamily, 2);
}

// After the same folder is written again, the counts follow the new file: id 40 is gone and id 50
// is present.
TEST_F(ModelQueries, ARewrittenFileIsReadAgain) {
    EXPECT_EQ(CountModelsById(40, false, 0), 1);
    folder.write("model.RMF", WriteModelFile({MakeNumberedModel(50, 0, 1)}));
    EXPECT_EQ(CountModelsById(40, false, 0), 0);
    EXPECT_EQ(CountModelsById(50, false, 0), 1);
}

} // namespace
