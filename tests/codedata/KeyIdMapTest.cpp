#include <gtest/gtest.h>

#include "CodedataFixtures.h"
#include "codedata/KeyIdMap.h"

using namespace irt;
using namespace irt::test;

namespace {

int16_t storedKeyId(const Bytes& file, size_t record, size_t page, size_t map, size_t key) {
    size_t at = record * KeyIdMapRecordSize + 12 + 1808 * page + 226 * map + 2 * key;
    return static_cast<int16_t>(file[at] | (file[at + 1] << 8));
}

class KeyIdMaps : public ::testing::Test {
protected:
    void SetUp() override { use(model(100)); }
    static TMyModelRecord model(int32_t id) { return MakeNumberedModel(id, 0, 5, {"TV", "DVD", "SAT"}); }
    void use(const TMyModelRecord& m) { info.ApplyModelFrame(m); }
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
    EXPECT_EQ(LoadKeyIdMap(info), TKeyIdMapResult::NoFile);
    EXPECT_EQ(info.NetKeys[2].KeyIdMaps[0][0], -1);
    EXPECT_EQ(info.PageKeyIdMap[0], NoKeyIdMap);

    setMaps(40);
    EXPECT_EQ(SaveKeyIdMap(info), TKeyIdMapResult::Ok);
    Bytes file = folder.read("keyid.map");
    ASSERT_EQ(file.size(), KeyIdMapRecordSize);
    EXPECT_EQ(file[0] | (file[1] << 8), 100);
    EXPECT_EQ(file[2 + 1], 2);
    EXPECT_EQ(file[2 + 0], NoKeyIdMap);
    EXPECT_EQ(storedKeyId(file, 0, 1, 2, 4), 40);
    EXPECT_EQ(storedKeyId(file, 0, 0, 7, 0), 41);
    EXPECT_EQ(storedKeyId(file, 0, 0, 0, 0), -1);
    // Pages at or beyond the page count are stored empty.
    EXPECT_EQ(file[2 + 3], NoKeyIdMap);
    EXPECT_EQ(storedKeyId(file, 0, 9, 7, 112), -1);
    EXPECT_EQ(folder.fileCount(), 1u);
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
    use(model(100));
    setMaps(60);
    ASSERT_EQ(SaveKeyIdMap(info), TKeyIdMapResult::Ok);
    Bytes file = folder.read("keyid.map");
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
    Bytes one = folder.read("keyid.map");
    setMaps(70);
    ASSERT_EQ(SaveKeyIdMap(info), TKeyIdMapResult::Ok);
    Bytes two = folder.read("keyid.map");
    Bytes both = one;
    both.insert(both.end(), two.begin(), two.end());
    folder.write("keyid.map", both);
    use(model(100));
    LoadKeyIdMap(info);
    EXPECT_EQ(info.NetKeys[4].KeyIdMaps[1][2], 70);
}

TEST_F(KeyIdMaps, ModelIdsAreStoredInSixteenBitsAndComparedWhole) {
    use(model(70000));
    setMaps(40);
    ASSERT_EQ(SaveKeyIdMap(info), TKeyIdMapResult::Ok);
    Bytes file = folder.read("keyid.map");
    EXPECT_EQ(file[0] | (file[1] << 8), 4464);
    use(model(70000));
    LoadKeyIdMap(info);
    EXPECT_EQ(info.NetKeys[4].KeyIdMaps[1][2], -1);
}

TEST_F(KeyIdMaps, AFileOfTheWrongSizeIsReportedAndLeftUntouched) {
    setMaps(40);
    ASSERT_EQ(SaveKeyIdMap(info), TKeyIdMapResult::Ok);
    Bytes file = folder.read("keyid.map");
    file.push_back(0); // 18,093 bytes
    folder.write("keyid.map", file);

    use(model(100));
    EXPECT_EQ(LoadKeyIdMap(info), TKeyIdMapResult::WrongSize);
    EXPECT_EQ(info.NetKeys[4].KeyIdMaps[1][2], -1);
    EXPECT_EQ(info.PageKeyIdMap[1], NoKeyIdMap);
    setMaps(80);
    EXPECT_EQ(SaveKeyIdMap(info), TKeyIdMapResult::WrongSize);
    EXPECT_EQ(folder.read("keyid.map"), file);
}

} // namespace
