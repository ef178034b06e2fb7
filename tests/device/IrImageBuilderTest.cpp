// The layout of the IR-family image and the builder's refusals.

#include <gtest/gtest.h>

#include "IrImageFixtures.h"
#include "device/DeviceRecords.h"
#include "device/IrImageBuilder.h"
#include "device/IrImageReader.h"
#include "protocol/LearnedProtocol.h"

using namespace irt;
using namespace irt::test;

namespace {

// Reads a little-endian 16-bit value; the caller keeps at + 1 inside the image.
uint32_t u16(const TSSByteArray& b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }

int32_t libIndex(const char* pid) { return FindProtocolIndexIn(shippedLibrary(), pid); }

TIrBuildResult build(TCurrCodeInfo& info) { return BuildIrRemoteImage(info, shippedLibrary(), IrImageDecoder()); }

struct PageEntry {
    size_t firstRecord; // image position
    uint8_t length;
};

// Page entries start at 33 and take 3 bytes each, a 2-byte address and the record length; stored
// addresses are 16 above the image position, so an address of 65 means position 49.
PageEntry pageEntry(const TSSByteArray& image, int32_t page) {
    const size_t at = 33 + 3 * size_t(page);
    return {u16(image, at) - 16, image[at + 2]};
}

TEST(IrImageBuilder, HeaderAndBodyLayout) {
    TCurrCodeInfo info = irCodeSet();
    const int32_t nec = libIndex("PID0001"), sirc = libIndex("PID0019");
    // Page 0 gets two PID0001 keys in slots 0 and 3 sharing the first value, page 1 one key of the
    // other protocol; pages 2 and 3 stay empty.
    putProtocolKey(info, 0, 0, nec, {1, 2});
    putProtocolKey(info, 0, 3, nec, {1, 3});
    putProtocolKey(info, 1, 0, sirc, {5, 6});
    // Source per page goes into bytes 8 to 11 as is: 2, 1, 2 and 0, with pages 0 and 2 left at 2
    // by irCodeSet.
    info.Source[1] = 1;
    info.Source[3] = 0;
    info.CodeId[3] = 321;
    ASSERT_TRUE(build(info).ok());
    const TSSByteArray& img = info.Image;
    EXPECT_TRUE(VerifyHeaderSum(img));
    // Page codes are 16-bit values at 0 plus 2 per page; a page edited by the user gets 0xFFFF
    // there.
    EXPECT_EQ(u16(img, 0), 0xFFFFu);
    EXPECT_EQ(u16(img, 6), 321u); // a factory page keeps its slot code
    EXPECT_EQ((TSSByteArray{img[8], img[9], img[10], img[11]}), (TSSByteArray{2, 1, 2, 0}));
    // Bytes 15 to 18 count the keys on each page: 2, 1, 0 and 0.
    EXPECT_EQ((TSSByteArray{img[15], img[16], img[17], img[18]}), (TSSByteArray{2, 1, 0, 0}));
    EXPECT_EQ(u16(img, 25), 2u);
    EXPECT_EQ(img[24], 0);
    EXPECT_EQ(img[29], 2); // two protocol groups
    EXPECT_EQ(img[32], 4); // page count
    const std::string text = info.FormatBrandModelText();
    const size_t textPos = u16(img, 12);
    // The records end where the brand and model text begins, so the end field at 30 equals the
    // text position at 12.
    EXPECT_EQ(u16(img, 30), textPos);
    EXPECT_EQ(img[14], text.size());
    EXPECT_EQ(std::string(img.begin() + long(textPos), img.begin() + long(textPos + text.size())), text);
    // PID list after the text.
    EXPECT_EQ(img.size(), textPos + text.size() + 4);
    EXPECT_EQ(u16(img, img.size() - 4), 1u);
    EXPECT_EQ(u16(img, img.size() - 2), 19u);
    uint8_t sum = 0;
    for (size_t i = 32; i < textPos; ++i) sum = uint8_t(sum + img[i]);
    // The body sum is the 8-bit sum of every byte from 32 up to the text.
    EXPECT_EQ(img[27], sum);
    // Blocks follow the offsets; their first byte is their length.
    const size_t block0 = u16(img, 45) - 16, block1 = u16(img, 47) - 16;
    EXPECT_EQ(block0, 49u);
    EXPECT_EQ(block1, block0 + img[block0]);
    // Page 0: bitmap of codes 1 and 4 (slots 0 and 3), two records in code order.
    const PageEntry p0 = pageEntry(img, 0);
    // The bitmap lies 14 bytes before the records; 0x09 sets bits 0 and 3.
    EXPECT_EQ(img[p0.firstRecord - 14], 0x09);
    EXPECT_EQ(p0.length, 3); // group, F, ~F: D is the same for both keys
    // A page without keys: record length 0 and no bitmap.
    const PageEntry p2 = pageEntry(img, 2), p3 = pageEntry(img, 3);
    EXPECT_EQ(p2.length, 0);
    EXPECT_EQ(p3.length, 0);
    // Empty pages take no room, so page 3 starts where page 2 does.
    EXPECT_EQ(p3.firstRecord, p2.firstRecord);
}

TEST(IrImageBuilder, FactoryPagesOnlyHaveNoProtocolList) {
    TCurrCodeInfo info = irCodeSet();
    // Every page marked as from the factory, with codes 100 to 103.
    for (int32_t p = 0; p < info.PageCount; ++p) {
        info.Source[size_t(p)] = 0;
        info.CodeId[size_t(p)] = int16_t(100 + p);
    }
    putProtocolKey(info, 0, 0, libIndex("PID0001"), {1, 2});
    ASSERT_TRUE(build(info).ok());
    const TSSByteArray& img = info.Image;
    // With no user page there are no protocol groups, the body sum is 0 and the image ends with
    // the text, without a PID list.
    EXPECT_EQ(img[29], 0);
    EXPECT_EQ(img[27], 0);
    EXPECT_EQ(img.size(), u16(img, 12) + img[14]);
    EXPECT_EQ(u16(img, 2), 101u);
    // The key on page 0 still gets its 3-byte record.
    EXPECT_EQ(pageEntry(img, 0).length, 3);

    // Reading asks the factory database for every factory page and leaves them to it.
    TCurrCodeInfo read = irCodeSet();
    read.ClearAllPages();
    std::vector<std::pair<int32_t, uint16_t>> asked;
    // Stands for the factory database: notes each page and code asked for and puts the code into
    // the read code set.
    auto factory = [&](int32_t page, uint16_t code) {
        asked.push_back({page, code});
        read.CodeId[size_t(page)] = int16_t(code);
        return true;
    };
    EXPECT_EQ(ReadIrRemoteImage(img, read, shippedLibrary(), factory), IrReadStatus::Ok);
    // Asked once per page, in page order, each with the code written for it.
    EXPECT_EQ(asked, (std::vector<std::pair<int32_t, uint16_t>>{{0, 100}, {1, 101}, {2, 102}, {3, 103}}));
    // The reader leaves factory pages to the callback, so the key put on page 0 is not read back.
    EXPECT_EQ(read.KeySlots[0][0].ProtocolIndex, -1);
    EXPECT_EQ(read.Brand[1], std::string_view("Brand1"));
}

// Only the code text "ABCD" itself (any letter case) asks for the test image.
TEST(IrImageBuilder, PaddedTestCodeBuildsTheCodeSet) {
    // Blanks around the test code, or a shorter text, do not ask for the test image: the code set
    // is built, leaving page 0 with no key and page 1 with one.
    for (const char* text : {" ABCD", "ABCD ", "ABC"}) {
        TCurrCodeInfo info = irCodeSet();
        info.CodeText[0] = text;
        putProtocolKey(info, 1, 0, FindProtocolIndexIn(shippedLibrary(), "PID0001"), {0x12, 0x34});
        ASSERT_TRUE(build(info).ok()) << text;
        EXPECT_EQ(info.Image[15], 0) << text;
        EXPECT_EQ(info.Image[16], 1) << text;
    }
}

TEST(IrImageBuilder, TestImageHolds56KeysOfTheTestProtocol) {
    TCurrCodeInfo info = irCodeSet();
    // Lower case asks for the test image too.
    info.CodeText[0] = "abcd";
    ASSERT_TRUE(build(info).ok());
    const TSSByteArray& img = info.Image;
    EXPECT_EQ(img[15], 56);
    EXPECT_EQ(img[16], 0);
    EXPECT_EQ(img[29], 1);
    EXPECT_EQ(u16(img, img.size() - 2), 51u);
    const PageEntry p0 = pageEntry(img, 0);
    // 56 keys fill 7 bitmap bytes; the eighth is clear.
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(img[p0.firstRecord - 14 + i], 0xFF);
    EXPECT_EQ(img[p0.firstRecord - 14 + 7], 0x00);
    ASSERT_EQ(p0.length, 4); // group, S, F, ~F: D = 191 is stored once
    // Slot 11 holds key code 12: group 0, 0x12 ((12 / 10) * 16 + 12 % 10 = 18), 12 and its
    // complement 0xF3.
    const size_t r12 = p0.firstRecord + 11 * 4;
    EXPECT_EQ((TSSByteArray(img.begin() + long(r12), img.begin() + long(r12 + 4))), (TSSByteArray{0, 0x12, 12, 0xF3}));

    TCurrCodeInfo read = irCodeSet();
    read.ClearAllPages();
    ASSERT_EQ(ReadIrRemoteImage(img, read, shippedLibrary(), {}), IrReadStatus::Ok);
    // Every slot reads back as PID0051 with 191, the digit form of its key code and the key code
    // itself.
    for (size_t s = 0; s < read.KeySlots[0].size(); ++s) {
        const int64_t n = read.NetKeys[s].KeyCode;
        const auto& slot = read.KeySlots[0][s];
        EXPECT_EQ(slot.PID, std::string_view("PID0051"));
        EXPECT_EQ((TInt64Arr{slot.Params[0], slot.Params[1], slot.Params[2]}),
                  (TInt64Arr{191, (n / 10) * 16 + n % 10, n}));
    }
    EXPECT_EQ(read.CodeText[0], std::string_view("null"));
}

TEST(IrImageBuilder, TestFlagFromPageZeroCode) {
    TCurrCodeInfo info = irCodeSet();
    info.CodeText[0] = "Test";
    // A code text of Test sets the test flag at 24 and leaves the brand text out, so its length at
    // 14 is 0.
    putProtocolKey(info, 0, 0, libIndex("PID0051"), {0, 1, 1});
    ASSERT_TRUE(build(info).ok());
    EXPECT_EQ(info.Image[24], 1);
    EXPECT_EQ(info.Image[14], 0); // no brand text for a test page
}

TEST(IrImageBuilder, RefusalsLeaveTheImageAsItWas) {
    struct Case {
        const char* what;
        void (*setup)(TCurrCodeInfo&);
        IrBuildStatus status;
        const char* message;
    };
    // Each case must fail with its status, message and a non-empty reason, and leave the image at
    // the {1, 2, 3} put there before.
    const Case cases[] = {
        {"no key has a protocol", [](TCurrCodeInfo&) {}, IrBuildStatus::NoProtocolKeys, "Unknown error founded"},
        {"refused protocol",
         [](TCurrCodeInfo& i) { putProtocolKey(i, 0, 0, libIndex("PID0119"), {1}); },
         IrBuildStatus::GroupFailed, "PID0119 error!"},
        {"five pages",
         [](TCurrCodeInfo& i) {
             i.PageCount = 5;
             // Page 4 gets the slots of page 0 so that a key can be put on it.
             i.KeySlots[4] = i.KeySlots[0];
             putProtocolKey(i, 4, 0, libIndex("PID0001"), {1, 2});
         },
         IrBuildStatus::TooManyPages, "The remote holds at most 4 device pages"},
    };
    for (const auto& c : cases) {
        TCurrCodeInfo info = irCodeSet();
        info.Image = {1, 2, 3};
        c.setup(info);
        TIrBuildResult r = build(info);
        EXPECT_EQ(r.Status, c.status) << c.what;
        EXPECT_EQ(r.Message, c.message) << c.what;
        EXPECT_FALSE(r.Reason.empty()) << c.what;
        EXPECT_EQ(info.Image, (TSSByteArray{1, 2, 3})) << c.what;
    }
}

TEST(IrImageBuilder, LearnedRawWaveBecomesItsOwnGroup) {
    TCurrCodeInfo info = irCodeSet();
    putProtocolKey(info, 0, 0, libIndex("PID0001"), {1, 2});
    // A signal no shipped protocol knows: two pair kinds of odd timing.
    UserStrArray wave = {30000, -15000};
    for (int i = 0; i < 12; ++i) {
        wave.push_back(7000);
        wave.push_back(i % 3 ? -7000 : -21000);
    }
    wave.push_back(7000);
    // A long final pause ends the wave.
    wave.push_back(-400000);
    // Raw waves are indexed like the slots of page 1, so the list is sized to them first.
    info.RawWaves[1].resize(info.KeySlots[1].size());
    info.RawWaves[1][5] = {38000, wave};
    info.RawWaves[1][6] = {38000, {1000}}; // too short to be anything
    ASSERT_TRUE(build(info).ok());
    const TSSByteArray& img = info.Image;
    ASSERT_EQ(img[29], 2);
    // The learned protocol's PID number is 5000 or more.
    EXPECT_GE(u16(img, img.size() - 2), 5000u);
    EXPECT_EQ(img[16], 1); // one key on page 1

    // Read with a library that holds the same learned protocol.
    TMyClientGsList lib;
    for (const auto& e : shippedLibrary()) {
        TProtocolEntry c;
        CopyProtocolEntry(e, c);
        lib.Append(std::move(c));
    }
    TInt64Arr values;
    // Learning the wave again must give the index and values the image's group stands for; the
    // read slot is compared value by value up to KeyParamCount.
    const int32_t learned = LearnProtocol(wave, 38000, lib, values);
    ASSERT_GE(learned, 0);
    TCurrCodeInfo read = irCodeSet();
    read.ClearAllPages();
    ASSERT_EQ(ReadIrRemoteImage(img, read, lib, {}), IrReadStatus::Ok);
    const auto& slot = read.KeySlots[1][5];
    EXPECT_EQ(slot.ProtocolIndex, learned);
    for (size_t i = 0; i < values.size() && i < KeyParamCount; ++i) EXPECT_EQ(slot.Params[i], values[i]) << i;
    // The one-value wave made no key.
    EXPECT_EQ(read.KeySlots[1][6].ProtocolIndex, -1);
}

TEST(IrImageBuilder, KeyCodesBelowTheBaseDoNotShiftTheOthers) {
    TCurrCodeInfo info = irCodeSet();
    info.NetKeys[0].KeyCode = 0; // below base code 1: it has no bit
    const int32_t nec = libIndex("PID0001");
    for (size_t s = 0; s < 4; ++s) putProtocolKey(info, 0, s, nec, {1, int64_t(10 + s)});
    ASSERT_TRUE(build(info).ok());
    // Four keys put, but only the three with a bit are counted on page 0.
    EXPECT_EQ(info.Image[15], 3);
    TCurrCodeInfo read = irCodeSet();
    read.NetKeys[0].KeyCode = 0;
    read.ClearAllPages();
    ASSERT_EQ(ReadIrRemoteImage(info.Image, read, shippedLibrary(), {}), IrReadStatus::Ok);
    // Slot 0 is empty on reading, and slots 1 to 3 keep their own values instead of their
    // neighbour's.
    EXPECT_EQ(read.KeySlots[0][0].ProtocolIndex, -1);
    for (size_t s = 1; s < 4; ++s) EXPECT_EQ(read.KeySlots[0][s].Params[1], int64_t(10 + s)) << s;
}

} // namespace
