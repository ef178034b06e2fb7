/*
 * Tests for the key id map file, a run of fixed-size records. Each record holds a 16-bit model id,
 * one byte per page naming its map, and signed 16-bit key ids for every page, map and key.
 * SaveKeyIdMap writes the maps in a TCurrCodeInfo as its model's record, only in the user folder,
 * overwriting that model's record or appending one. LoadKeyIdMap reads them from the user's copy,
 * or from the shipped file when there is none.
 */
#include <gtest/gtest.h>

#include "CodedataFixtures.h"
#include "codedata/KeyIdMap.h"
#include "support/TempDir.h"

using namespace irt;
using namespace irt::test;

namespace {

// Id tables start 12 bytes into a record, and each page takes 1808 bytes, each map 226 and each
// key 2. Page 1, map 2, key 4 of record 0 sits at 12 + 1808 + 452 + 8 = 2280, read as a
// little-endian signed value.
int16_t storedKeyId(const Bytes& file, size_t record, size_t page, size_t map, size_t key) {
    size_t at = record * KeyIdMapRecordSize + 12 + 1808 * page + 226 * map + 2 * key;
    return static_cast<int16_t>(file[at] | (file[at + 1] << 8));
}

class KeyIdMaps : public ::testing::Test {
protected:
    void SetUp() override { use(model(100)); }
    static TMyModelRecord model(int32_t id) { return MakeNumberedModel(id, 0, 5, {"TV", "DVD", "SAT"}); }
    // Applying a frame also resets the key ids to -1, which the tests use to clear info before a
    // load.
    void use(const TMyModelRecord& m) { info.ApplyModelFrame(m); }
    // Page 1 is pointed at map 2, so GetPageKeyId(1, 4) resolves to NetKeys[4].KeyIdMaps[1][2].
    // base + 1 goes to key 0, page 0, map 7.
    void setMaps(int16_t base) {
        info.PageKeyIdMap[1] = 2;
        info.NetKeys[4].KeyIdMaps[1][2] = base;
        info.NetKeys[0].KeyIdMaps[0][7] = static_cast<int16_t>(base + 1);
    }
    ProgramFolder folder;
    TCurrCodeInfo info;
};

TEST_F(KeyIdMaps, WithoutAFileLoadingLeavesNoMapsAndSavingCreatesOneRecord) {
    info.NetKeys[2].KeyIdMaps[0][0] = 9;
    info.PageKeyIdMap[0] = 1;
    // With no file, the load still clears info: key ids go to -1 and page entries to NoKeyIdMap.
    EXPECT_EQ(LoadKeyIdMap(info), TKeyIdMapResult::NoFile);
    EXPECT_EQ(info.NetKeys[2].KeyIdMaps[0][0], -1);
    EXPECT_EQ(info.PageKeyIdMap[0], NoKeyIdMap);

    setMaps(40);
    EXPECT_EQ(SaveKeyIdMap(info), TKeyIdMapResult::Ok);
    Bytes file = folder.readUser("keyid.map");
    ASSERT_EQ(file.size(), KeyIdMapRecordSize);
    // The record opens with model id 100 as a little-endian word, and page entries follow from
    // byte 2.
    EXPECT_EQ(file[0] | (file[1] << 8), 100);
    EXPECT_EQ(file[2 + 1], 2);
    EXPECT_EQ(file[2 + 0], NoKeyIdMap);
    EXPECT_EQ(storedKeyId(file, 0, 1, 2, 4), 40);
    EXPECT_EQ(storedKeyId(file, 0, 0, 7, 0), 41);
    EXPECT_EQ(storedKeyId(file, 0, 0, 0, 0), -1);
    // Pages at or beyond the page count are stored empty.
    EXPECT_EQ(file[2 + 3], NoKeyIdMap);
    // Page 9, map 7, key 112 is the record's last id: 12 + 16272 + 1582 + 224 + 2 = 18092 bytes.
    EXPECT_EQ(storedKeyId(file, 0, 9, 7, 112), -1);
    EXPECT_EQ(folder.userFileCount(), 1u);
    EXPECT_FALSE(folder.exists("keyid.map")); // the shipped folder stays as it is
}

TEST_F(KeyIdMaps, SavedMapsLoadBack) {
    setMaps(40);
    ASSERT_EQ(SaveKeyIdMap(info), TKeyIdMapResult::Ok);
    use(model(100));
    EXPECT_EQ(info.NetKeys[4].KeyIdMaps[1][2], -1);
    EXPECT_EQ(LoadKeyIdMap(info), TKeyIdMapResult::Ok);
    EXPECT_EQ(info.NetKeys[4].KeyIdMaps[1][2], 40);
    EXPECT_EQ(info.NetKeys[0].KeyIdMaps[0][7], 41);
    EXPECT_EQ(info.PageKeyIdMap[1], 2);
    EXPECT_EQ(info.GetPageKeyId(1, 4), 40);
}

TEST_F(KeyIdMaps, SecondModelAppendsAndResavingOverwritesInPlace) {
    setMaps(40);
    ASSERT_EQ(SaveKeyIdMap(info), TKeyIdMapResult::Ok);
    use(model(200));
    setMaps(50);
    ASSERT_EQ(SaveKeyIdMap(info), TKeyIdMapResult::Ok);
    // Resaving model 100 overwrites its first record instead of appending, so two records remain:
    // 100 with 60, then 200 with 50.
    use(model(100));
    setMaps(60);
    ASSERT_EQ(SaveKeyIdMap(info), TKeyIdMapResult::Ok);
    Bytes file = folder.readUser("keyid.map");
    ASSERT_EQ(file.size(), 2 * KeyIdMapRecordSize);
    EXPECT_EQ(storedKeyId(file, 0, 1, 2, 4), 60);
    EXPECT_EQ(storedKeyId(file, 1, 1, 2, 4), 50);
    use(model(200));
    LoadKeyIdMap(info);
    EXPECT_EQ(info.NetKeys[4].KeyIdMaps[1][2], 50);
}

TEST_F(KeyIdMaps, TheLastRecordOfAModelWins) {
    setMaps(40);
    ASSERT_EQ(SaveKeyIdMap(info), TKeyIdMapResult::Ok);
    Bytes one = folder.readUser("keyid.map");
    setMaps(70);
    ASSERT_EQ(SaveKeyIdMap(info), TKeyIdMapResult::Ok);
    Bytes two = folder.readUser("keyid.map");
    // Two records of model 100 are joined, the first with 40 and the second with 70.
    Bytes both = one;
    both.insert(both.end(), two.begin(), two.end());
    folder.writeUser("keyid.map", both);
    use(model(100));
    LoadKeyIdMap(info);
    EXPECT_EQ(info.NetKeys[4].KeyIdMaps[1][2], 70);
}

TEST_F(KeyIdMaps, AModelIdBeyondSixteenBitsIsRefusedAndLeavesOtherModelsAlone) {
    use(model(4464));
    setMaps(40);
    ASSERT_EQ(SaveKeyIdMap(info), TKeyIdMapResult::Ok);
    const Bytes before = folder.readUser("keyid.map");
    // None of these ids fits the 16-bit field, so each save is refused and the file keeps its
    // bytes.
    for (int32_t id : {70000, 65536, -1}) {
        use(model(id));
        setMaps(50);
        EXPECT_EQ(SaveKeyIdMap(info), TKeyIdMapResult::ModelIdOutOfRange) << id;
        EXPECT_EQ(folder.readUser("keyid.map"), before) << id;
    }
    use(model(70000));
    // 70000 - 65536 = 4464, so a 16-bit compare would take 4464's record. Instead no record
    // matches, the load returns Ok and the key id stays -1.
    EXPECT_EQ(LoadKeyIdMap(info), TKeyIdMapResult::Ok); // compared whole: 4464's record is not its
    EXPECT_EQ(info.NetKeys[4].KeyIdMaps[1][2], -1);
    use(model(4464));
    LoadKeyIdMap(info);
    EXPECT_EQ(info.NetKeys[4].KeyIdMaps[1][2], 40);
    use(model(65535)); // the largest id the file holds
    setMaps(60);
    ASSERT_EQ(SaveKeyIdMap(info), TKeyIdMapResult::Ok);
    use(model(65535));
    LoadKeyIdMap(info);
    EXPECT_EQ(info.NetKeys[4].KeyIdMaps[1][2], 60);
}

TEST_F(KeyIdMaps, SavingAModelHeldTwiceWritesTheRecordThatLoads) {
    Bytes file;
    // Each save makes a one-record file that is then deleted, and the records are joined to give
    // 100, 200, 100.
    for (auto [id, base] : {std::pair{100, 40}, {200, 50}, {100, 70}}) {
        use(model(id));
        setMaps(static_cast<int16_t>(base));
        ASSERT_EQ(SaveKeyIdMap(info), TKeyIdMapResult::Ok);
        Bytes one = folder.readUser("keyid.map");
        std::filesystem::remove(folder.userData("keyid.map"));
        file.insert(file.end(), one.begin(), one.end());
    }
    folder.writeUser("keyid.map", file); // 100, 200, 100
    use(model(100));
    setMaps(90);
    // The save writes 90 where a load of model 100 reads it, and the duplicate record is dropped.
    ASSERT_EQ(SaveKeyIdMap(info), TKeyIdMapResult::Ok);
    use(model(100));
    LoadKeyIdMap(info);
    EXPECT_EQ(info.NetKeys[4].KeyIdMaps[1][2], 90);
    // One record per model again, in the order they came.
    Bytes saved = folder.readUser("keyid.map");
    ASSERT_EQ(saved.size(), 2 * KeyIdMapRecordSize);
    EXPECT_EQ(storedKeyId(saved, 0, 1, 2, 4), 90);
    EXPECT_EQ(storedKeyId(saved, 1, 1, 2, 4), 50);
}

TEST_F(KeyIdMaps, TheShippedFileIsReadUntilTheUserSavesAndIsNeverWritten) {
    setMaps(40);
    ASSERT_EQ(SaveKeyIdMap(info), TKeyIdMapResult::Ok);
    use(model(200));
    setMaps(50);
    ASSERT_EQ(SaveKeyIdMap(info), TKeyIdMapResult::Ok);
    // The records move to the shipped folder and the user's copy is deleted, so loads read only
    // shipped data.
    const Bytes shipped = folder.readUser("keyid.map");
    folder.write("keyid.map", shipped);
    std::filesystem::remove(folder.userData("keyid.map"));

    use(model(100));
    ASSERT_EQ(LoadKeyIdMap(info), TKeyIdMapResult::Ok);
    EXPECT_EQ(info.NetKeys[4].KeyIdMaps[1][2], 40);
    setMaps(60);
    // The first save copies the shipped records into the user's file, and the shipped file is
    // unchanged.
    ASSERT_EQ(SaveKeyIdMap(info), TKeyIdMapResult::Ok);
    EXPECT_EQ(folder.read("keyid.map"), shipped);
    // The user's copy starts from the shipped records.
    use(model(200));
    LoadKeyIdMap(info);
    EXPECT_EQ(info.NetKeys[4].KeyIdMaps[1][2], 50);
    use(model(100));
    LoadKeyIdMap(info);
    EXPECT_EQ(info.NetKeys[4].KeyIdMaps[1][2], 60);
}

TEST_F(KeyIdMaps, AFailedWriteIsReported) {
    ScopedValue<std::string> user(UserDataPath, folder.root() + "blocked/");
    std::ofstream(folder.root() + "blocked") << "a file where the user's folder should go";
    setMaps(40);
    EXPECT_EQ(SaveKeyIdMap(info), TKeyIdMapResult::WriteFailed);
}

TEST_F(KeyIdMaps, AFileOfTheWrongSizeIsReportedAndLeftUntouched) {
    setMaps(40);
    ASSERT_EQ(SaveKeyIdMap(info), TKeyIdMapResult::Ok);
    Bytes file = folder.readUser("keyid.map");
    file.push_back(0); // 18,093 bytes
    folder.writeUser("keyid.map", file);

    use(model(100));
    // 18,093 bytes is not a whole number of records, so the load reports WrongSize and leaves info
    // cleared.
    EXPECT_EQ(LoadKeyIdMap(info), TKeyIdMapResult::WrongSize);
    EXPECT_EQ(info.NetKeys[4].KeyIdMaps[1][2], -1);
    EXPECT_EQ(info.PageKeyIdMap[1], NoKeyIdMap);
    setMaps(80);
    // The save refuses the file too, leaving every byte as it was.
    EXPECT_EQ(SaveKeyIdMap(info), TKeyIdMapResult::WrongSize);
    EXPECT_EQ(folder.readUser("keyid.map"), file);
}

} // namespace
