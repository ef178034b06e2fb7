// The code-data files as other tools write them: byte and text vectors laid out
// by hand from the file layouts (not by our writers), with the variations a
// sound file may carry — line endings, letter case, unread fields filled with
// other bytes, optional lines left out — and the exact bytes our writers give.

#include <gtest/gtest.h>

#include <cstring>

#include "CodedataFixtures.h"
#include "codedata/DeviceText.h"
#include "codedata/FactoryDatabase.h"
#include "codedata/History.h"
#include "codedata/UserDatabase.h"
#include "lib/FactoryDbWriter.h"
#include "support/SearchFixtures.h"
#include "support/TreeBuilder.h"

using namespace irt;
using namespace irt::test;

namespace {

// A little-endian byte image built field by field at fixed offsets.
class Image {
public:
    // Every byte starts as `fill`, so any field a test never writes keeps that byte; the tests use
    // this to stand for reserved or unread bytes that another tool filled with something other
    // than zero.
    explicit Image(size_t size, uint8_t fill = 0) : b_(size, fill) {}
    // Writes the low byte first. The cast to uint32_t before shifting turns a negative value into
    // its two's-complement bytes, so -2 becomes FE FF FF FF and 0x158938 becomes 38 89 15 00.
    Image& i32(size_t at, int32_t v) {
        for (size_t i = 0; i < 4; ++i) b_[at + i] = uint8_t(uint32_t(v) >> (8 * i));
        return *this;
    }
    Image& u16(size_t at, uint16_t v) {
        b_[at] = uint8_t(v);
        b_[at + 1] = uint8_t(v >> 8);
        return *this;
    }
    // Uses the same low-byte-first scheme over eight bytes, so -2 becomes FE followed by seven FF
    // bytes.
    Image& i64(size_t at, int64_t v) {
        for (size_t i = 0; i < 8; ++i) b_[at + i] = uint8_t(uint64_t(v) >> (8 * i));
        return *this;
    }
    // Copies the double's eight bytes exactly as the host holds them in memory.
    Image& f64(size_t at, double v) {
        std::memcpy(b_.data() + at, &v, 8);
        return *this;
    }
    Image& u8(size_t at, uint8_t v) {
        b_[at] = v;
        return *this;
    }
    // A length byte and the text; the rest of the field keeps its bytes.
    Image& text(size_t at, std::string_view s) {
        // The first byte holds the length and the characters follow from at+1. Bytes past the text
        // keep the fill, so a reader has to stop at the length byte and not at a terminator.
        b_[at] = uint8_t(s.size());
        std::memcpy(b_.data() + at + 1, s.data(), s.size());
        return *this;
    }
    // After an append, offsets passed to i32 and the other setters count from the start of the
    // whole image. The tests rely on this to patch a header's total size once the records are in
    // place.
    Image& append(const Bytes& more) {
        b_.insert(b_.end(), more.begin(), more.end());
        return *this;
    }
    size_t size() const { return b_.size(); }
    const Bytes& bytes() const { return b_; }

private:
    Bytes b_;
};

// ---- device texts ----

class DeviceTextVectors : public ::testing::Test {
protected:
    // Runs before each test. It appends one entry, built by buildNec and tagged PID0001, to
    // ProtocolLibrary, then applies a numbered model frame to info. Each test then loads into that
    // info or into a copy of it.
    void SetUp() override {
        ProtocolLibrary.Append(makeEntry([](TMyTeeView& v) { buildNec(v, "PID0001"); }));
        info.ApplyModelFrame(MakeNumberedModel(1, 0, 10, {"TV", "DVD"}));
    }
    ProgramFolder folder;
    TCurrCodeInfo info;
};

// Puts eol after every line, the last one included, so the text always ends with a line break.
std::string joined(const std::vector<std::string>& lines, std::string_view eol) {
    std::string t;
    for (const auto& l : lines) t += l + std::string(eol);
    return t;
}

TEST_F(DeviceTextVectors, LineEndingsAndLetterCaseOfNames) {
    // Mixes the header names' letter case ("KEYMAP", "model"), adds leading spaces, a blank line,
    // hex values in both cases ("1A", "2b"), and spaces around the comma, around the equals sign
    // and between the values.
    const std::vector<std::string> lines{"FILEFORMAT=ZIDURIV", "KEYMAP=universal", "  BRAND=Acme", "  model=X1",
                                         "  DEVICE=TV", "", "BUTTON'S COUNTS=2", "3,K4=0001 1A 2b",
                                         "4 , K5 =0001  3   4 "};
    for (std::string_view eol : {"\r\n", "\n", "\r"}) {
        // Each line ending loads into a fresh copy of info, so no ending sees what an earlier one
        // loaded. The last argument, 1, picks the page that the checks read at index [1].
        TCurrCodeInfo page = info;
        // The streamed int(eol[0]) names the failing ending: 13 for "\r\n" and "\r", 10 for "\n".
        ASSERT_EQ(LoadDeviceText(page, SplitTextLines(joined(lines, eol)), 1), DeviceTextOk) << int(eol[0]);
        EXPECT_EQ(page.Brand[1], "Acme");
        EXPECT_EQ(page.Model[1], "X1");
        EXPECT_EQ(page.DeviceType[1], "TV");
        EXPECT_EQ(page.KeySlots[1][3].Params[0], 0x1A);
        EXPECT_EQ(page.KeySlots[1][3].Params[1], 0x2B);
        EXPECT_EQ(page.KeySlots[1][4].Params[0], 3);
        EXPECT_EQ(page.KeySlots[1][4].KeyName, "K5");
    }
}

TEST_F(DeviceTextVectors, LinesWithoutCountLineOrHeaderAreAllKeyLines) {
    // Neither "Button's counts" nor "keymap": every line may be a key, placed by slot index.
    ASSERT_EQ(LoadDeviceText(info, SplitTextLines("7,X=0001 5 6\r\n2,Y=0001 7 8"), 0), DeviceTextOk);
    EXPECT_EQ(info.KeySlots[0][7].Params[0], 5);
    EXPECT_EQ(info.KeySlots[0][2].Params[1], 8);
    EXPECT_EQ(info.Brand[0], "");
}

TEST_F(DeviceTextVectors, WriterTextForAllHeaderLines) {
    _TPX_Key k;
    k.KeyId = 0;
    k.KeyName = "POWER";
    k.ProtocolIndex = 0;
    k.Params = {0, 0xFF};
    std::string out;
    // The arguments after the keys go in the order device, model, brand. The writer prints them as
    // Device, Brand, Model, with hex values unpadded and in upper case: 0 and 0xFF become "0 FF".
    WriteDeviceText(out, {k}, "TV", "X1", "Acme");
    EXPECT_EQ(out, "FileFormat=ZIDURIV\r\nRemote control descripe=:  \r\nkeymap=universal\r\n"
                   "  Device=TV\r\n  Brand=Acme\r\n  Model=X1\r\n\r\nButton's counts=1\r\n0,POWER=0001 0 FF\r\n"
                   "\r\n********device file end********\r\n\r\n");
}

// ---- user code database ----

constexpr size_t UserHeader = 352, UserRecord = 163, UserKey = 129;

// A header as another tool may leave it: its own first value and signature, the
// reserved bytes filled; then records.
Image userFile(int32_t count) {
    // Builds a 352-byte header filled with 0xA5. It holds a first value of 7 at offset 0, a
    // length-prefixed signature at 4, a 3 at 69, the record count at 81 and a double at 89. The
    // total file size at 85 is left for the caller to write once the records are appended.
    Image f(UserHeader, 0xA5);
    f.i32(0, 7).text(4, "Other Tool").i32(69, 3).i32(81, count).f64(89, 44000.25);
    return f;
}

Image userRecord(std::string_view number, std::string_view type, std::string_view brand, std::string_view model,
                 uint8_t keys, uint8_t flag) {
    // Lays out a 163-byte record filled with 0x5A. Text fields start at 0, 6, 23 and 56; the key
    // count byte is at 89, the flag at 90, and the saved double at 91.
    Image r(UserRecord, 0x5A);
    r.text(0, number).text(6, type).text(23, brand).text(56, model).u8(89, keys).u8(90, flag).f64(91, 45123.5);
    return r;
}

Image userKey(int32_t id, std::string_view name, int32_t index, std::string_view pid, std::string_view protocol,
              int64_t first) {
    // Lays out a 129-byte key filled with 0x3C. The id is at 0, a zero byte at 4, texts at 5, 22
    // and 31, the index at 18, and eight 8-byte values from offset 65 onward.
    Image k(UserKey, 0x3C);
    k.i32(0, id).u8(4, 0).text(5, name).i32(18, index).text(22, pid).text(31, protocol);
    // Value i is i-4 for i from 1 to 7. With first = -2 the values come to {-2,-3,-2,-1,0,1,2,3},
    // which is exactly what the read test expects.
    for (size_t i = 0; i < 8; ++i) k.i64(65 + 8 * i, i == 0 ? first : int64_t(i) - 4);
    return k;
}

// A record's keys follow it directly and its key count byte says how many there are. The first
// record declares 2 keys and two keys follow; the second declares 0 and nothing follows it.
TEST(UserDatabaseVectors, FileOfAnotherToolReads) {
    Image f = userFile(2);
    f.append(userRecord("12", "TV", "Acme", "X1", 2, 1).bytes());
    f.append(userKey(5, "POWER", 99, "PID0001", "NEC", -2).bytes());
    f.append(userKey(6, "MUTE", -1, "", "", 0).bytes());
    f.append(userRecord("", "DVD", "Zeta", "Z", 0, 0).bytes());
    // Writes the total size, 352 + 163 + 2*129 + 163 = 936, which is only known after every record
    // has been appended.
    f.i32(85, int32_t(f.size()));
    TFileMyDataItems items;
    ASSERT_EQ(ReadMyDatabaseBytes(f.bytes(), items), MyDbOk);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Number, "12");
    EXPECT_EQ(items[0].DeviceType, "TV");
    EXPECT_EQ(items[0].Brand, "Acme");
    EXPECT_EQ(items[0].Model, "X1");
    EXPECT_EQ(items[0].Flag, 1);
    EXPECT_EQ(items[0].Saved, 45123.5);
    ASSERT_EQ(items[0].Keys.size(), 2u);
    EXPECT_EQ(items[0].Keys[0].KeyId, 5);
    EXPECT_EQ(items[0].Keys[0].KeyName, "POWER");
    EXPECT_EQ(items[0].Keys[0].PID, "PID0001");
    EXPECT_EQ(items[0].Keys[0].ProtocolName, "NEC");
    EXPECT_EQ(items[0].Keys[0].Params, (TKeyParams{-2, -3, -2, -1, 0, 1, 2, 3}));
    EXPECT_EQ(items[0].Keys[1].PID, "");
    EXPECT_EQ(items[1].Number, "1"); // blank: its index
    EXPECT_TRUE(items[1].Keys.empty());
}

TEST(UserDatabaseVectors, WrittenBytesFollowTheLayout) {
    TFileMyData d;
    d.Number = "3";
    d.DeviceType = "TV";
    d.Brand = "Acme";
    d.Model = "X1";
    d.Flag = 1;
    d.Saved = 45123.5;
    TFileMyKey k;
    k.KeyId = 5;
    k.KeyName = "POWER";
    k.ProtocolIndex = 2;
    k.PID = "PID0001";
    k.ProtocolName = "NEC";
    k.Params = {-2, -3, -2, -1, 0, 1, 2, 3};
    d.Keys = {k};
    // A zero fill matches the writer. The header differs from the other tool's: 1 at offset 0, its
    // own signature, and the double passed to WriteMyDatabaseBytes at 89.
    Image want(UserHeader);
    want.i32(0, 1).text(4, "Vantor Electronic").i32(81, 1).f64(89, 44000.25);
    want.append(userRecord("3", "TV", "Acme", "X1", 1, 1).bytes());
    want.append(userKey(5, "POWER", 2, "PID0001", "NEC", -2).bytes());
    // Size: 352 + 163 + 129 = 644.
    want.i32(85, int32_t(want.size()));
    Bytes expected = want.bytes();
    // Unused bytes are written as zeros; the marker as 1.
    auto zero = [&](size_t from, size_t to) { std::fill(expected.begin() + from, expected.begin() + to, 0); };
    // r is the record's start (352) and key is the key's start (515).
    const size_t r = UserHeader, key = r + UserRecord;
    // Each pair gives a text field's offset and capacity. Bytes after the text, up to capacity+1,
    // become zero. For Number "3" at r with capacity 5, that clears r+2 through r+5.
    for (auto [at, cap] : {std::pair{r, 5}, {r + 6, 16}, {r + 23, 32}, {r + 56, 32}, {key + 5, 12}, {key + 22, 8},
                           {key + 31, 32}})
        zero(at + 1 + expected[at], at + 1 + cap);
    // Clears the record tail: bytes 99 to 162, after the saved double that occupies 91 to 98.
    zero(r + 99, r + 163);
    // The single byte at key+64, between the protocol text field (31 to 63) and the values
    // starting at 65, is written as zero.
    zero(key + 64, key + 65);
    expected[key + 4] = 1;
    EXPECT_EQ(WriteMyDatabaseBytes({d}, 44000.25), expected);
}

// ---- history ----

constexpr size_t HistHeader = 1428;

TEST(HistoryVectors, FileOfAnotherToolReads) {
    const std::string e0 = "FileFormat=ZIDURIV\r\n", e1 = "second entry";
    // Builds a 1428-byte header filled with 0xEE. Count 2 is at 16 and total size at 24. The text
    // offsets of entries 0 and 1 are at 28 and 32, titles sit 126 bytes apart from 68, text
    // lengths 4 bytes apart from 1328, and entry 0's six flag bytes start at 1368.
    Image f(HistHeader, 0xEE);
    f.text(0, "other").i32(16, 2).i32(20, 0x158938);
    // Entry 1's text is appended first, so entry 0 starts at 1428 + 12 = 1440. The reader has to
    // follow the stored offsets, not the order in which entries are laid out.
    f.i32(28, int32_t(HistHeader + e1.size())).i32(32, int32_t(HistHeader));
    f.text(68, "A |B |").text(68 + 126, "C |");
    f.i32(1328, int32_t(e0.size())).i32(1332, int32_t(e1.size()));
    for (size_t p = 0; p < 6; ++p) f.u8(1368 + p, p == 2 ? 1 : 0);
    f.append(Bytes(e1.begin(), e1.end())).append(Bytes(e0.begin(), e0.end()));
    f.i32(24, int32_t(f.size()));
    THistoryEntry e;
    ASSERT_TRUE(ReadHistoryEntryBytes(f.bytes(), 0, e));
    EXPECT_EQ(e.Text, e0);
    EXPECT_EQ(e.Title, "A |B |");
    EXPECT_EQ(e.Flags, (THistoryFlags{0, 0, 1, 0, 0, 0}));
    ASSERT_TRUE(ReadHistoryEntryBytes(f.bytes(), 1, e));
    EXPECT_EQ(e.Text, e1);
    EXPECT_EQ(e.Title, "C |");
    // Index 2 is past the stored count of 2, so the read reports false.
    EXPECT_FALSE(ReadHistoryEntryBytes(f.bytes(), 2, e));
    EXPECT_EQ(HistoryEntryCount(f.bytes()), 2);
}

// ---- factory database ----

// A remote blob laid out by hand: id text, key count, key items.
Bytes blob(std::string_view id, std::vector<std::tuple<std::string, uint8_t, uint32_t>> keys, size_t extra = 0) {
    // The blob is 7 + 42 per key + extra bytes, filled with 0x77. The id text is at 0 and the key
    // count at 6; each key item has PID text at +0, a key id byte at +9 and eight int32 values
    // from +10.
    Image b(7 + keys.size() * 42 + extra, 0x77);
    b.text(0, id).u8(6, uint8_t(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) {
        const size_t at = 7 + i * 42;
        b.text(at, std::get<0>(keys[i])).u8(at + 9, std::get<1>(keys[i]));
        // Value v is v itself for v from 1 to 7, so Values[7] reads back as 7.
        for (size_t v = 0; v < 8; ++v) b.i32(at + 10 + 4 * v, v == 0 ? int32_t(std::get<2>(keys[i])) : int32_t(v));
    }
    return b.bytes();
}

void appendI32(Bytes& b, int32_t v) {
    for (size_t i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

TEST(FactoryVectors, KeysDataOfAnotherToolReads) {
    Image head(236, 0x99);
    // 3 at offset 107 equals the length of the block of three bytes appended right after the head.
    head.u8(102, 7).i32(103, 2).i32(107, 3);
    Bytes c = head.bytes();
    c.insert(c.end(), {1, 2, 3}); // the skipped block
    // Group 1: a head of other bytes, a block of 2 bytes, two entries (one empty).
    c.insert(c.end(), 801, 0x42);
    appendI32(c, 2);
    c.insert(c.end(), {9, 9});
    // Three extra bytes trail the items. The id text "01234" reads back as remote id 1234, as
    // RemoteIds shows below.
    const Bytes a = blob("01234", {{"PID0001", 4, 0xFFFFFFFF}, {"PID0002", 5, 1}}, 3);
    appendI32(c, 2);
    appendI32(c, int32_t(a.size()));
    c.insert(c.end(), a.begin(), a.end());
    // An entry of size 0 adds no id to RemoteIds but still appears in the groups, with RemoteId -1
    // and no keys.
    appendI32(c, 0);
    // Group 2: no block, one entry.
    c.insert(c.end(), 801, 0);
    appendI32(c, 0);
    const Bytes b = blob("7", {{"PID0001", 0, 8}});
    appendI32(c, 1);
    appendI32(c, int32_t(b.size()));
    c.insert(c.end(), b.begin(), b.end());
    Image whole(0);
    // The total content size goes at offset 98, inside the 0x99-filled head.
    whole.append(c).i32(98, int32_t(c.size()));

    TFactoryDatabase db;
    ASSERT_EQ(db.LoadKeysDataContent(whole.bytes()), KeysDataOk);
    EXPECT_EQ(db.RemoteIds(), (TIRIntegerArr{1234, 7}));
    TLFURmtorKeyDataItems items;
    db.LoadRemoteKeys(1234, items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].PID, "PID0001");
    EXPECT_EQ(items[0].KeyId, 4);
    // The 0xFFFFFFFF written through int32_t as -1 reads back as the unsigned value.
    EXPECT_EQ(items[0].Values[0], 0xFFFFFFFFu);
    EXPECT_EQ(items[0].Values[7], 7u);
    EXPECT_EQ(items[1].KeyId, 5);
    TLFURmtorKeyDataItemsGroupS groups;
    db.LoadAllRemoteGroups(groups);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].RemoteId, 1234);
    EXPECT_EQ(groups[1].RemoteId, -1);
    EXPECT_TRUE(groups[1].Keys.empty());
    EXPECT_EQ(groups[2].RemoteId, 7);
}

TEST(FactoryVectors, RemoteDbOfAnotherToolReads) {
    // Allocates 20 header bytes, one 9-byte device type, one 33-byte brand and two 57-byte models.
    // The counts 1, 1 and 2 are at offsets 4, 8 and 12, and the total size at 16.
    Image f(20 + 9 + 33 + 2 * 57, 0x66);
    f.i32(0, 12345).i32(4, 1).i32(8, 1).i32(12, 2).i32(16, int32_t(f.size()));
    f.text(20, "TV");
    f.text(29, "Acme").i32(29 + 29, 0);
    const size_t m = 29 + 33;
    // Within a model, the name is at +4 and CodeId is the u16 at +55, so the two models read back
    // CodeId 1234 and 7.
    f.i32(m, 0).text(m + 4, "X1").u16(m + 53, 0).u16(m + 55, 1234);
    f.i32(m + 57, 0).text(m + 57 + 4, "X2").u16(m + 57 + 53, 0).u16(m + 57 + 55, 7);
    TFactoryDatabase db;
    ASSERT_EQ(db.LoadRemoteDbContent(f.bytes()), RemoteDbOk);
    const TMDFYFile& r = db.RemoteDb();
    ASSERT_EQ(r.Models.size(), 2u);
    EXPECT_EQ(r.DeviceTypes[0].Name, "TV");
    EXPECT_EQ(r.Brands[0].Name, "Acme");
    EXPECT_EQ(r.Brands[0].FirstModel, 0);
    EXPECT_EQ(r.Models[0].Name, "X1");
    EXPECT_EQ(r.Models[0].CodeId, 1234);
    EXPECT_EQ(r.Models[1].CodeId, 7);
    EXPECT_EQ(db.GetModelCount(), 1161 + 2);
}

} // namespace

namespace {

TEST(FactoryVectors, BlobKeyCountMatchesItsItems) {
    // The count byte holds at most 255: a longer list must not wrap it to a count
    // that disagrees with the items that follow.
    TLFURmtorKeyDataItems keys(256);
    for (size_t i = 0; i < keys.size(); ++i) keys[i].PID = "PID0001";
    // Writes 256 keys. The count byte stops at 255 and exactly 255 items follow, so the size is 7
    // + 255*42 = 10717.
    const Bytes b = WriteRemoteBlob(5, keys);
    ASSERT_GE(b.size(), 7u);
    EXPECT_EQ(b.size(), 7u + size_t(b[6]) * 42);
    EXPECT_EQ(b[6], 255);
}

} // namespace
