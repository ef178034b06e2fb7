// The user code database: file layout, round trips, damaged files that are kept,
// record numbers, the stores, look-ups and the browser's index.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "CodedataFixtures.h"
#include "codedata/DeviceText.h"
#include "codedata/MyDatabaseNotes.h"
#include "codedata/UiTexts.h"
#include "codedata/UserDatabase.h"
#include "platform/AtomicFile.h"
#include "support/ScriptedBoxes.h"

using namespace irt;
using namespace irt::test;

namespace {

// Keys are numbered 0 to keys-1 and named K0, K1 and so on; the fractional Saved value and the
// negative last param check that doubles and signed 64-bit values survive a round trip.
TFileMyData record(const char* number, const char* type, const char* brand, const char* model, size_t keys = 1) {
    TFileMyData d;
    d.Number = number;
    d.DeviceType = type;
    d.Brand = brand;
    d.Model = model;
    d.Saved = 45000.5;
    for (size_t i = 0; i < keys; ++i) {
        TFileMyKey k;
        k.KeyId = int32_t(i);
        k.KeyName = "K" + std::to_string(i);
        k.ProtocolIndex = 0;
        k.PID = "PID0001";
        k.ProtocolName = "NEC";
        k.Params = {int64_t(i), 2, 3, 4, 5, 6, 7, -8};
        d.Keys.push_back(k);
    }
    return d;
}

// Key in the form the store functions take; only the first param is set.
_TPX_Key key(int32_t id, const char* name, int32_t index, int64_t p0) {
    _TPX_Key k;
    k.KeyId = id;
    k.KeyName = name;
    k.ProtocolIndex = index;
    k.Params[0] = p0;
    return k;
}

class UserDatabase : public ::testing::Test {
protected:
    // Two-entry catalog: protocol index 0 is PID0001 and index 1 is PID0002, which
    // StoredKeysAndTheirFields relies on.
    void SetUp() override { InstallCatalog({{"PID0001", "NEC"}, {"PID0002", "NEC2"}}); }
    Bytes userFile() const {
        Bytes b;
        // Reads the user's copy, which the store functions write, as opposed to the shipped copy
        // in the program folder.
        ReadWholeFile(folder.userData("MyDatabase.dat"), b, MaxMyDatabaseBytes);
        return b;
    }
    void writeUserFile(const Bytes& b) const {
        // Creates the user data folder first; userData("x") only names a file inside it.
        std::filesystem::create_directories(std::filesystem::path(folder.userData("x")).parent_path());
        ASSERT_TRUE(WriteFileAtomic(folder.userData("MyDatabase.dat"), b));
    }
    ProgramFolder folder;
};

TEST_F(UserDatabase, LayoutOfHeaderRecordAndKey) {
    Bytes b = WriteMyDatabaseBytes({record("7", "TV", "Acme", "X1")}, 45000.5);
    ASSERT_EQ(b.size(), MyDbHeaderSize + MyDbRecordSize + MyDbKeySize);
    // Header: int32 at 0, a 17-byte length-prefixed string from byte 4, record count at 81, total
    // file size at 85 and the saved time as an 8-byte double at 89.
    EXPECT_EQ(ReadI32At(b, 0), 1);
    EXPECT_EQ(b[4], 17);
    EXPECT_EQ(std::string(b.begin() + 5, b.begin() + 22), "Vantor Electronic");
    EXPECT_EQ(ReadI32At(b, 81), 1);
    EXPECT_EQ(ReadI32At(b, 85), int32_t(b.size()));
    double saved = 0;
    std::memcpy(&saved, b.data() + 89, 8);
    EXPECT_EQ(saved, 45000.5);
    const size_t r = MyDbHeaderSize;
    // Record strings are length-prefixed in fixed fields: number at r with room for 5 bytes,
    // device type at r+6, brand at r+23, model at r+56, then the key count byte at r+89, which
    // caps a record at 255 keys.
    EXPECT_EQ(b[r], 1);
    EXPECT_EQ(b[r + 1], '7');
    EXPECT_EQ(b[r + 6], 2);    // device type length
    EXPECT_EQ(b[r + 23], 4);   // brand length
    EXPECT_EQ(b[r + 56], 2);   // model length
    EXPECT_EQ(b[r + 89], 1);   // key count
    const size_t k = r + MyDbRecordSize;
    // Key: int32 id at k, a byte of 1 at k+4, key name at k+5, PID at k+22, protocol name at k+31,
    // the text slot byte at k+64, then 8-byte params from k+65, so the second param, 2, is read at
    // k+73.
    EXPECT_EQ(ReadI32At(b, k), 0);
    EXPECT_EQ(b[k + 4], 1);
    EXPECT_EQ(b[k + 5], 2);    // "K0"
    EXPECT_EQ(b[k + 22], 7);   // "PID0001"
    EXPECT_EQ(b[k + 31], 3);   // "NEC"
    EXPECT_EQ(ReadI32At(b, k + 65 + 8), 2);
}

TEST_F(UserDatabase, BytesRoundTrip) {
    // Records with 0 and 255 keys exercise both ends of the key-count byte.
    TFileMyDataItems items{record("1", "TV", "Acme", "X1", 3), record("2", "DVD", "Brand", "Y", 0),
                           record("12", "SAT", "Acme", "Z", 255)};
    TFileMyDataItems back;
    ASSERT_EQ(ReadMyDatabaseBytes(WriteMyDatabaseBytes(items, 1.0), back), MyDbOk);
    EXPECT_EQ(back, items);
}

TEST_F(UserDatabase, NumbersThatAreNotDigitsBecomeTheIndex) {
    // " " and "1a" are not all digits, so each becomes its zero-based position as text, "1" and
    // "2"; the first record's "1" stays, a duplicate of the new one.
    TFileMyDataItems items{record("1", "TV", "A", "X"), record(" ", "TV", "A", "Y"), record("1a", "TV", "A", "Z")};
    TFileMyDataItems back;
    ASSERT_EQ(ReadMyDatabaseBytes(WriteMyDatabaseBytes(items, 1.0), back), MyDbOk);
    EXPECT_EQ(back[1].Number, "1");
    EXPECT_EQ(back[2].Number, "2");
}

struct Damage {
    const char* what;
    std::function<void(Bytes&)> apply;
};

TEST_F(UserDatabase, DamagedBytesGiveTheFailureResult) {
    const Bytes good = WriteMyDatabaseBytes({record("1", "TV", "A", "X", 2), record("2", "TV", "B", "Y", 1)}, 1.0);
    auto setSize = [](Bytes& b) {
        int32_t n = int32_t(b.size());
        std::memcpy(b.data() + 85, &n, 4);
    };
    auto setI32 = [](Bytes& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); };
    // Each damage breaks one check: the size field at 85 must equal the byte count, the count at
    // 81 must match the records present, and every length byte must fit its field and the data;
    // fixing the size field does not rescue cut bytes.
    const std::vector<Damage> cases{
        {"empty", [](Bytes& b) { b.clear(); }},
        {"header cut", [&](Bytes& b) { b.resize(100); }},
        {"truncated, size field kept", [](Bytes& b) { b.pop_back(); }},
        {"truncated, size field fixed", [&](Bytes& b) { b.resize(b.size() - 10); setSize(b); }},
        {"record cut, size fixed", [&](Bytes& b) { b.resize(MyDbHeaderSize + 100); setSize(b); }},
        {"size field larger", [&](Bytes& b) { setI32(b, 85, int32_t(b.size()) + 1); }},
        {"negative size", [&](Bytes& b) { setI32(b, 85, -1); }},
        {"count too large", [&](Bytes& b) { setI32(b, 81, 3); }},
        {"count huge", [&](Bytes& b) { setI32(b, 81, 0x7FFFFFFF); }},
        {"negative count", [&](Bytes& b) { setI32(b, 81, -1); }},
        {"number length byte 6", [](Bytes& b) { b[MyDbHeaderSize] = 6; }},
        {"brand length byte 200", [](Bytes& b) { b[MyDbHeaderSize + 23] = 200; }},
        {"key count beyond the bytes", [](Bytes& b) { b[MyDbHeaderSize + 89] = 250; }},
        {"key name length byte 13", [](Bytes& b) { b[MyDbHeaderSize + MyDbRecordSize + 5] = 13; }},
        {"PID length byte 9", [](Bytes& b) { b[MyDbHeaderSize + MyDbRecordSize + 22] = 9; }},
    };
    for (const auto& c : cases) {
        Bytes b = good;
        c.apply(b);
        // Pre-filled so the test also shows that a failed read leaves no records, old or partial.
        TFileMyDataItems items{record("9", "x", "y", "z")};
        EXPECT_EQ(ReadMyDatabaseBytes(b, items), MyDbDamaged) << c.what;
        EXPECT_TRUE(items.empty()) << c.what;
    }
}

TEST_F(UserDatabase, MissingFileIsAnEmptyDatabase) {
    TFileMyDataItems items{record("9", "x", "y", "z")};
    // A missing file is not damage: the load succeeds with nothing.
    EXPECT_EQ(LoadMyDatabase(items), MyDbOk);
    EXPECT_TRUE(items.empty());
}

TEST_F(UserDatabase, DamagedFileIsKeptUntilTheUserSetsItAside) {
    Bytes damaged = WriteMyDatabaseBytes({record("1", "TV", "Acme", "X1")}, 1.0);
    damaged.push_back(0); // size changed outside
    writeUserFile(damaged);
    TFileMyDataItems items;
    EXPECT_EQ(LoadMyDatabase(items), MyDbDamaged);
    EXPECT_TRUE(items.empty());

    // While the damaged file is in place every write is refused and its bytes stay unchanged, so
    // no records are lost before the user decides.
    TMyDbStore s = AddKeysToMyDatabase(-1, {key(0, "POWER", 0, 1)}, "Acme", items, "TV", "New");
    EXPECT_EQ(s.Save, TMyDbSave::DamagedFileKept);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(SaveMyDatabase(items), TMyDbSave::DamagedFileKept);
    EXPECT_EQ(userFile(), damaged);

    ASSERT_TRUE(SetAsideDamagedMyDatabase());
    // The second call finds no damaged file to move and returns false.
    EXPECT_FALSE(SetAsideDamagedMyDatabase());
    EXPECT_EQ(SaveMyDatabase(items), TMyDbSave::Saved);
    Bytes kept;
    ASSERT_TRUE(ReadWholeFile(folder.userData("MyDatabase.dat.damaged"), kept, MaxMyDatabaseBytes));
    EXPECT_EQ(kept, damaged);
    EXPECT_EQ(LoadMyDatabase(items), MyDbOk);
    EXPECT_EQ(items.size(), 1u);
}

// Every damaged copy set aside stays: a second one takes the next free name and
// the offer names it.
TEST_F(UserDatabase, EachDamagedCopySetAsideIsKept) {
    std::vector<Bytes> damaged;
    std::vector<std::string> names;
    for (const char* model : {"X1", "X2", "X3"}) {
        Bytes b = WriteMyDatabaseBytes({record("1", "TV", "Acme", model)}, 1.0);
        b.push_back(0);
        writeUserFile(b);
        damaged.push_back(b);
        // Taken before each set-aside: the name that call then uses.
        names.push_back(DamagedMyDatabaseAsideName());
        ASSERT_TRUE(SetAsideDamagedMyDatabase()) << model;
    }
    // The first copy takes ".damaged" and later ones other names, so no earlier copy is
    // overwritten.
    EXPECT_EQ(names[0], folder.userData("MyDatabase.dat.damaged"));
    EXPECT_NE(names[1], names[0]);
    EXPECT_NE(names[2], names[1]);
    for (size_t i = 0; i < names.size(); ++i) {
        Bytes kept;
        ASSERT_TRUE(ReadWholeFile(names[i], kept, MaxMyDatabaseBytes)) << names[i];
        EXPECT_EQ(kept, damaged[i]) << names[i];
    }
}

// What the writer writes the loader reads: a database that would pass the
// loader's limit is refused, the file keeps its records and the user is told.
TEST_F(UserDatabase, NeverWritesWhatItCannotReadBack) {
    TFileMyDataItems items{record("1", "TV", "Acme", "A", 60)};
    ASSERT_EQ(SaveMyDatabase(items), TMyDbSave::Saved);
    const Bytes one = userFile();
    items.push_back(record("2", "TV", "Acme", "B", 60));
    // The limit admits one more empty record but not a second record with 60 keys, which also
    // needs 60 key sizes, so the save is refused and the file keeps one record.
    EXPECT_EQ(SaveMyDatabase(items, one.size() + MyDbRecordSize), TMyDbSave::TooLarge);
    EXPECT_EQ(userFile(), one);
    TFileMyDataItems back;
    ASSERT_EQ(LoadMyDatabase(MyDatabaseReadPath(), back, one.size()), MyDbOk);
    EXPECT_EQ(back.size(), 1u);
    // Up to the limit itself it is written and read.
    const size_t two = WriteMyDatabaseBytes(items, 1.0).size();
    // A limit equal to the written size passes: the check is inclusive.
    ASSERT_EQ(SaveMyDatabase(items, two), TMyDbSave::Saved);
    ASSERT_EQ(LoadMyDatabase(MyDatabaseReadPath(), back, two), MyDbOk);
    EXPECT_EQ(back.size(), 2u);
    // 10,000 code sets of 60 keys stay within the default limit.
    EXPECT_GT(MaxMyDatabaseBytes, MyDbHeaderSize + 10000 * (MyDbRecordSize + 60 * MyDbKeySize));

    auto boxes = std::make_shared<ScriptedBoxes>();
    SetMessageBoxes(boxes);
    // The refusal shows the full-database text with the limit in whole MiB, MaxMyDatabaseBytes
    // shifted right by 20, and returns false.
    EXPECT_FALSE(ConfirmMyDbSave(TMyDbSave::TooLarge, items));
    SetMessageBoxes(nullptr);
    EXPECT_EQ(boxes->Shown, std::vector<std::string>{GetLangText(MyDatabaseFullText, std::to_string(MaxMyDatabaseBytes >> 20))});
}

TEST_F(UserDatabase, ReadsTheShippedFileAndWritesTheUsersCopy) {
    const Bytes shipped = WriteMyDatabaseBytes({record("3", "TV", "Ship", "S")}, 1.0);
    // The shipped copy sits in the program folder; with no user copy, load reads it.
    folder.write("MyDatabase.dat", shipped);
    TFileMyDataItems items;
    ASSERT_EQ(LoadMyDatabase(items), MyDbOk);
    ASSERT_EQ(items.size(), 1u);
    ASSERT_TRUE(AddKeysToMyDatabase(-1, {key(0, "A", 0, 1)}, "B", items, "TV", "M").ok());
    // The store leaves the shipped file alone and writes the user's copy holding both records.
    EXPECT_EQ(folder.read("MyDatabase.dat"), shipped);
    EXPECT_EQ(ReadI32At(userFile(), 81), 2);
    EXPECT_EQ(ReadI32At(userFile(), 85), int32_t(userFile().size()));
}

TEST_F(UserDatabase, NextRecordNumber) {
    TFileMyDataItems items;
    EXPECT_EQ(NextMyRecordNumber(items), "1");
    items = {record("1", "", "", ""), record("7", "", "", ""), record("x", "", "", "")};
    // Next number is one past the highest, 8 after 1 and 7; the non-digit "x" is rewritten in
    // place, here to "1".
    EXPECT_EQ(NextMyRecordNumber(items), "8");
    EXPECT_EQ(items[2].Number, "1");
    items = {record("1", "", "", ""), record("99999", "", "", ""), record("2", "", "", "")};
    // 99999 fills the five-byte number field, so its successor would not fit; the result here is
    // 3, the number after 1 and 2.
    EXPECT_EQ(NextMyRecordNumber(items), "3");
}

TEST_F(UserDatabase, ReplacingKeepsTheRecordNumber) {
    TFileMyDataItems items;
    for (const char* m : {"A", "B", "C"})
        ASSERT_TRUE(AddKeysToMyDatabase(-1, {key(0, "K", 0, 1)}, "Acme", items, "TV", m).ok());
    EXPECT_EQ(items[2].Number, "3");
    // Index 1 replaces that record in place, returning that index and keeping its number "2".
    ASSERT_EQ(AddKeysToMyDatabase(1, {key(0, "K", 1, 9)}, "Acme", items, "TV", "B2").Index, 1);
    // A copy into index 2 overwrites it, keeps its number "3" and sets Flag 1.
    ASSERT_EQ(CopyMyRecord(2, items[0], items).Index, 2);
    TFileMyDataItems back;
    // Each store has already saved, so a fresh load sees both changes.
    ASSERT_EQ(LoadMyDatabase(back), MyDbOk);
    EXPECT_EQ(back[1].Number, "2");
    EXPECT_EQ(back[1].Model, "B2");
    EXPECT_EQ(back[2].Number, "3");
    EXPECT_EQ(back[2].Flag, 1);
    EXPECT_EQ(FindMyRecordByNumber("2"), 1);
    // Numbers match as exact text: "02" does not find "2".
    EXPECT_EQ(FindMyRecordByNumber("02"), -1);
}

TEST_F(UserDatabase, StoredKeysAndTheirFields) {
    TFileMyDataItems items;
    _TPX_Key raw;
    raw.KeyId = 4;
    raw.KeyName = "A-VERY-LONG-KEY-NAME";
    raw.RawWave = {38000, {100, -100, 100}};
    // The brand is cut to 32 bytes and the key name to 12, the field widths seen in the layout;
    // the 10-byte type fits its field whole.
    ASSERT_TRUE(AddKeysToMyDatabase(-1, {key(3, "POWER", 1, 0x55), raw}, "A brand that is longer than 32 chars",
                                    items, "Television", "M")
                    .ok());
    const TFileMyData& d = items[0];
    EXPECT_EQ(d.DeviceType, "Television");
    EXPECT_EQ(d.Brand.size(), 32u);
    EXPECT_EQ(d.Flag, 0);
    ASSERT_EQ(d.Keys.size(), 2u);
    // Protocol index 1 is stored with its catalog PID and name.
    EXPECT_EQ(d.Keys[0].PID, "PID0002");
    EXPECT_EQ(d.Keys[0].ProtocolName, "NEC2");
    EXPECT_EQ(d.Keys[0].Params[0], 0x55);
    // A raw-wave key is stored with an empty PID, and MyRecordToKeys skips it.
    EXPECT_EQ(d.Keys[1].PID, "");
    EXPECT_EQ(d.Keys[1].KeyName, "A-VERY-LONG-");
    _TPX_Keys keys;
    MyRecordToKeys(d, keys);
    ASSERT_EQ(keys.size(), 1u); // the raw key has no PID
    _TPX_Key first = key(3, "POWER", 1, 0x55);
    first.IdRank = 0; // the first key of its id in the record
    EXPECT_EQ(keys[0], first);
    // Reads record 0 back from the saved file; index 1 is beyond the one record and yields no
    // keys.
    LoadMyRecordKeys(0, keys);
    EXPECT_EQ(keys.size(), 1u);
    LoadMyRecordKeys(1, keys);
    EXPECT_TRUE(keys.empty());
}

TEST_F(UserDatabase, UnknownPidDropsOnlyThatKey) {
    TFileMyData d = record("1", "TV", "A", "X", 3);
    // An unknown PID drops only that key; surrounding spaces are trimmed before the catalog
    // look-up, so " PID0002 " maps to index 1.
    d.Keys[1].PID = "PID4444";
    d.Keys[2].PID = " PID0002 ";
    _TPX_Keys keys;
    MyRecordToKeys(d, keys);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1].ProtocolIndex, 1);
    std::string text;
    MyRecordToDeviceText(d, text);
    // Device text writes one "id,name=digits" line per kept key with CRLF endings; key 1 gets
    // none.
    EXPECT_NE(text.find("0,K0=0001\r\n2,K2=0002\r\n"), std::string::npos) << text;
}

// Byte 64 of a key is unused by other writers and may hold anything; ours set it
// only on a later key of its id. A stray byte on the first key of its id must not
// make it a second set's key, which a text then writes as a line that readers of
// other models drop.
TEST_F(UserDatabase, AStrayTextSlotByteOnTheFirstKeyOfItsIdIsIgnored) {
    TFileMyData d = record("1", "TV", "A", "X", 3);
    TFileMyKey second = d.Keys[1]; // a second key of id 1, which the byte places
    second.KeyName = "K1B";
    d.Keys.push_back(second);
    Bytes b = WriteMyDatabaseBytes({d}, 1.0);
    const size_t firstKey = MyDbHeaderSize + MyDbRecordSize;
    const uint8_t stray[] = {1, 9, 255};
    // The first three keys get stray bytes; the fourth, the second key of id 1, gets 6, which
    // reads as slot 5, one less than the byte.
    for (size_t i = 0; i < 3; ++i) b[firstKey + i * MyDbKeySize + 64] = stray[i];
    b[firstKey + 3 * MyDbKeySize + 64] = 6; // slot 5
    TFileMyDataItems items;
    ASSERT_EQ(ReadMyDatabaseBytes(b, items), MyDbOk);
    ASSERT_EQ(items.size(), 1u);
    _TPX_Keys keys;
    MyRecordToKeys(items[0], keys);
    ASSERT_EQ(keys.size(), 4u);
    // Slot -1 means no slot: the byte is ignored on the first key of each id.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(keys[i].Slot, -1) << "stray byte " << int(stray[i]);
    EXPECT_EQ(keys[3].Slot, 5);
    EXPECT_EQ(keys[3].IdRank, 1);
    std::string text;
    MyRecordToDeviceText(items[0], text);
    // Only the later key of id 1 gets a "Slot 5,1," line; the others keep the plain form.
    for (const char* line : {"\n0,K0=", "\n1,K1=", "\n2,K2=", "\nSlot 5,1,K1B="})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("Slot "), text.find("Slot 5,")) << "the only slot line is the second key's";
}

TEST_F(UserDatabase, StoringAPageWritesEverySlot) {
    TCurrCodeInfo info;
    info.ApplyModelFrame(MakeNumberedModel(1, 0, 4, {"TV"}));
    info.KeySlots[0][1].PID = "PID0001"; // left over from a cleared key
    info.StoreKeyInSlot(0, 2, key(2, "MINE", 0, 7));
    info.Source[0] = 2;
    info.Brand[0] = "Acme";
    TFileMyDataItems items;
    // -1 appends a new record; every slot of the page becomes a stored key, so four slots give
    // four keys.
    TMyDbStore s = StorePageInMyDatabase(info, 0, -1, items);
    ASSERT_TRUE(s.ok());
    const TFileMyData& d = items[size_t(s.Index)];
    ASSERT_EQ(d.Keys.size(), 4u);
    EXPECT_EQ(d.Flag, 1);
    EXPECT_EQ(d.Keys[1].KeyName, "K2");
    EXPECT_EQ(d.Keys[1].PID, ""); // a cleared slot does not come back
    EXPECT_EQ(d.Keys[2].KeyName, "MINE");
    EXPECT_EQ(d.Keys[2].PID, "PID0001");
    _TPX_Keys keys;
    MyRecordToKeys(d, keys);
    // Only the slot whose key was stored with a PID becomes a key again.
    EXPECT_EQ(keys.size(), 1u);
    // Once stored, the page finds its record, and storing at that index replaces it instead of
    // adding one, keeping its number.
    EXPECT_EQ(FindMyRecordOfPage(info, 0, items), 0);
    EXPECT_EQ(StorePageInMyDatabase(info, 0, 0, items).Index, 0);
    EXPECT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Number, "1");
}

TEST_F(UserDatabase, DeletingShrinksTheFile) {
    TFileMyDataItems items;
    // Two records of two keys each.
    for (const char* m : {"A", "B"}) AddKeysToMyDatabase(-1, {key(0, "K", 0, 1), key(1, "L", 0, 2)}, "X", items, "TV", m);
    const size_t before = userFile().size();
    // Index 2 is past the end, so the delete fails.
    EXPECT_FALSE(DeleteMyRecord(2, items).ok());
    ASSERT_TRUE(DeleteMyRecord(1, items).ok());
    // Each delete rewrites the file, shrinking it by one record and its two keys; deleting the
    // last leaves only the header.
    EXPECT_EQ(userFile().size(), before - MyDbRecordSize - 2 * MyDbKeySize);
    ASSERT_TRUE(DeleteMyRecord(0, items).ok());
    EXPECT_EQ(userFile().size(), MyDbHeaderSize);
    std::error_code ec;
    size_t files = 0;
    // Counts regular files in the user data folder: only the database should remain after the
    // atomic writes.
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(folder.userData("x")).parent_path(), ec))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1u); // no temporary file left behind
}

TEST_F(UserDatabase, FindIgnoresLetterCase) {
    TFileMyDataItems items{record("1", "TV", "Acme", "X1"), record("2", "tv", "ACME", "x2")};
    // Argument order is brand, type, model; all three compare without letter case.
    EXPECT_EQ(FindMyRecord("acme", "Tv", "X2", items), 1);
    EXPECT_EQ(FindMyRecord("acme", "DVD", "X2", items), -1);
}

TEST_F(UserDatabase, IndexOfTypesBrandsAndModels) {
    TFileMyDataItems items{record("1", "TV", "Acme", "A1"),          record("2", "DVD", "ACME", "B1"),
                           record("3", "TV", "Acme", "A2"),          record("4", "Projector", "Zed", "P"),
                           record("5", "Projector", "Zed", "Q"),
                           record("6", "TV", "A brand name of thirty chars!!", "L")};
    TMyDbIndex index;
    BuildMyDbIndex(items, index);
    // Types and brands are kept in first-seen order and compared as exact text, so "Acme" and
    // "ACME" are two brands here although FindMyRecord treats them alike.
    ASSERT_EQ(index.DeviceTypes.size(), 3u);
    EXPECT_EQ(index.DeviceTypes[2].Name, "Projector");
    ASSERT_EQ(index.Brands.size(), 4u);
    EXPECT_EQ(index.Brands[0].Name, "Acme");
    EXPECT_EQ(index.Brands[1].Name, "ACME");
    EXPECT_EQ(index.Brands[3].Name, "A brand name of thirty chars!!");
    EXPECT_EQ(index.Brands[3].FirstModel, 5);
    // Models are grouped by brand in brand order, each group in record order: A1 and A2 (records 0
    // and 2), B1, then P and Q from index 3, which is Zed's FirstModel, then the long brand's
    // model at 5.
    ASSERT_EQ(index.Models.size(), 6u);
    EXPECT_EQ(index.Models[0].Name, "A1");
    EXPECT_EQ(index.Models[1].Name, "A2");
    EXPECT_EQ(index.Models[1].RecordIndex, 2);
    // Number is the record number as an integer, 3 for the record at index 2.
    EXPECT_EQ(index.Models[1].Number, 3);
    EXPECT_EQ(index.Models[2].BrandIndex, 1);
    EXPECT_EQ(index.Models[2].DeviceTypeIndex, 1);
    EXPECT_EQ(index.Brands[2].FirstModel, 3);
    // Every model names its own record's type, however long the type and brand are.
    for (const auto& m : index.Models)
        EXPECT_EQ(index.DeviceTypes[m.DeviceTypeIndex].Name, items[size_t(m.RecordIndex)].DeviceType.view())
            << m.Name.str();
}

// The longest texts a record holds, types and brands that differ only past the
// first 8 and 28 bytes among them, stay apart and reachable.
TEST_F(UserDatabase, IndexKeepsFullTypesAndBrands) {
    // A 16-byte type and a 32-byte brand, each filling its field, with partners that differ only
    // in the last byte.
    const std::string type16(16, 'T'), brand32(32, 'B'), type2 = type16.substr(0, 15) + "x",
                      brand2 = brand32.substr(0, 31) + "y";
    TFileMyDataItems items{record("1", type16.c_str(), brand32.c_str(), "M1"),
                           record("2", type2.c_str(), brand32.c_str(), "M2"),
                           record("3", type16.c_str(), brand2.c_str(), "M3")};
    TMyDbIndex index;
    BuildMyDbIndex(items, index);
    ASSERT_EQ(index.DeviceTypes.size(), 2u);
    ASSERT_EQ(index.Brands.size(), 2u);
    EXPECT_EQ(index.Brands[0].Name, brand32);
    ASSERT_EQ(index.Models.size(), 3u);
    std::vector<int32_t> records;
    for (const auto& m : index.Models) {
        records.push_back(m.RecordIndex);
        EXPECT_EQ(index.DeviceTypes[m.DeviceTypeIndex].Name, items[size_t(m.RecordIndex)].DeviceType.view());
        EXPECT_EQ(index.Brands[size_t(m.BrandIndex)].Name, items[size_t(m.RecordIndex)].Brand.view());
    }
    // Records 0 and 1 share the first brand and record 2 has the second, so grouping by brand
    // keeps record order.
    EXPECT_EQ(records, (std::vector<int32_t>{0, 1, 2}));
}

} // namespace
