// The reader on truncated and damaged images: a failure result, never an over-read.

#include <gtest/gtest.h>

#include <random>

#include "IrImageFixtures.h"
#include "device/DeviceRecords.h"
#include "device/IrImageBuilder.h"
#include "device/IrImageReader.h"
#include "support/TreeBuilder.h"

using namespace irt;
using namespace irt::test;

namespace {

// The seed makes the image the same on every run; the slot counter runs over all pages and wraps
// at the slot count, so the six keys take different slots on each page.
TSSByteArray sampleImage() {
    TCurrCodeInfo info = irCodeSet();
    std::mt19937 rng(99);
    const auto& lib = shippedLibrary();
    const char* pids[] = {"PID0001", "PID0019", "PID0043", "PID0292", "PID0338", "PID6667"};
    size_t slot = 0;
    for (int32_t p = 0; p < info.PageCount; ++p)
        for (const char* pid : pids) {
            const int32_t i = FindProtocolIndexIn(lib, pid);
            putProtocolKey(info, p, slot++ % info.KeySlots[0].size(), i, randomParams(*lib[size_t(i)].View, rng));
        }
    EXPECT_TRUE(BuildIrRemoteImage(info, lib, IrImageDecoder()).ok());
    return info.Image;
}

// Reads into a cleared code set with no factory callback.
IrReadStatus readInto(const TSSByteArray& image) {
    TCurrCodeInfo read = irCodeSet();
    read.ClearAllPages();
    return ReadIrRemoteImage(image, read, shippedLibrary(), {});
}

TEST(IrImageReader, TruncatedImagesAreRefused) {
    const TSSByteArray image = sampleImage();
    ASSERT_EQ(readInto(image), IrReadStatus::Ok);
    // Every prefix, from empty to one byte short, must fail.
    for (size_t n = 0; n < image.size(); ++n) {
        TSSByteArray cut(image.begin(), image.begin() + long(n));
        EXPECT_NE(readInto(cut), IrReadStatus::Ok) << n;
    }
}

TEST(IrImageReader, DamagedHeaderFieldsAreRefused) {
    const TSSByteArray image = sampleImage();
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    };
    const Case cases[] = {
        {"seal", 28, 0}, {"end of records past the image", 31, 0xFF}, {"text past the image", 13, 0xFF},
        {"text length", 14, 0xFF}, {"protocol count", 29, 0xFF}, {"body sum", 27, 0x5A},
    };
    for (const auto& c : cases) {
        TSSByteArray bad = image;
        bad[c.at] = c.value;
        // The header sum is set again so only the damaged field can fail; the seal case alone
        // keeps the header as damaged.
        if (c.at != 28) SetHeaderSum(bad);
        EXPECT_EQ(readInto(bad), IrReadStatus::Malformed) << c.what;
    }
}

// The slot table of page 0 made to say something the records do not hold, with
// body sum and seal made to hold again: the keys cannot be read, so neither can the image.
TEST(IrImageReader, RecordsTooShortOrPastTheKeyAreaFail) {
    const TSSByteArray image = sampleImage();
    // End of the records, as the little-endian value at 30.
    const size_t end = size_t(image[30]) | size_t(image[31]) << 8;
    // An address 2 bytes before that end, in the stored form that adds IrAddressShift.
    const size_t nearEnd = end - 2 + IrAddressShift;
    struct Case {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
    };
    // 35 is the record length of page 0's entry, 33 its address.
    const Case cases[] = {
        {"records of one byte", 35, {1}},
        {"records of two bytes", 35, {2}},
        {"records running past the key area", 35, {250}},
        {"first record at the end of the key area", 33, {uint8_t(nearEnd), uint8_t(nearEnd >> 8)}},
    };
    for (const auto& c : cases) {
        TSSByteArray bad = image;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + long(c.at));
        // Body sum and header sum are made to hold again, so only the slot table is wrong.
        uint8_t sum = 0;
        for (size_t i = 32; i < end; ++i) sum = uint8_t(sum + bad[i]);
        bad[27] = sum;
        SetHeaderSum(bad);
        EXPECT_NE(readInto(bad), IrReadStatus::Ok) << c.what;
    }
}

// Damage inside the body, with header seal and body sum made to hold again, so
// that every position the reader takes from the body is exercised.
TEST(IrImageReader, RandomlyDamagedBodiesNeverOverRead) {
    const TSSByteArray image = sampleImage();
    std::mt19937 rng(5);
    const size_t end = size_t(image[30]) | size_t(image[31]) << 8;
    for (int round = 0; round < 400; ++round) {
        TSSByteArray bad = image;
        // One to six bytes changed per round, anywhere from 32 to just before the end of the
        // records.
        const int flips = 1 + round % 6;
        for (int i = 0; i < flips; ++i)
            bad[std::uniform_int_distribution<size_t>(32, end - 1)(rng)] = uint8_t(rng());
        uint8_t sum = 0;
        for (size_t i = 32; i < end; ++i) sum = uint8_t(sum + bad[i]);
        bad[27] = sum;
        SetHeaderSum(bad);
        // The result is not checked: the round passes as long as the reader stays inside the
        // image.
        readInto(bad);
    }
}

TEST(IrImageReader, ParserOnArbitraryBodies) {
    std::mt19937 rng(11);
    TCurrCodeInfo info = irCodeSet();
    for (int round = 0; round < 300; ++round) {
        TSSByteArray body(std::uniform_int_distribution<size_t>(0, 400)(rng));
        for (auto& b : body) b = uint8_t(rng());
        // Plausible offsets now and then, so that blocks and records are reached.
        if (body.size() > 20 && round % 2) {
            body[1] = uint8_t(48 + 30);
            body[2] = 0;
            body[3] = uint8_t(rng() % 8);
            body[13] = uint8_t(48 + 16);
            body[14] = 0;
        }
        TSSByteArray header(32);
        for (auto& b : header) b = uint8_t(rng());
        TIRWORDArry pids;
        // PID numbers of 1, 292 or 338 (292 + 46).
        for (int i = 0; i < 4; ++i) pids.push_back(uint16_t(rng() % 2 ? 1 : 292 + (rng() % 2) * 46));
        info.ClearAllPages();
        // Result unused; the parser only has to stay within the given buffers.
        ParseIrRemoteImage(pids, body, header, info, shippedLibrary());
    }
}

TEST(IrImageReader, WaveRebuildOnArbitraryBlocks) {
    std::mt19937 rng(17);
    for (int round = 0; round < 500; ++round) {
        TSSByteArray block(std::uniform_int_distribution<size_t>(0, 120)(rng)), record(rng() % 6);
        for (auto& b : block) b = uint8_t(rng());
        for (auto& b : record) b = uint8_t(rng());
        // Keeps the value at 21 below the number of bytes from 21 on.
        if (block.size() > 22) block[21] = uint8_t(rng() % (block.size() - 21));
        double tol = 0.1;
        RebuildIrKeyWave(block, record, nullptr, uint8_t(rng() % 6), tol);
    }
}

TEST(IrImageReader, SymbolKindsWithoutWave) {
    // 6: two symbols without carrier, 7: three or four without carrier, 9: the Nokia kind.
    for (uint8_t kind : {6, 7, 9, 11, 15}) {
        TSSByteArray block(40, 0x10);
        block[0] = kind;
        block[21] = 2;
        double tol = 0.1;
        // Each of these kinds gives an empty wave.
        EXPECT_TRUE(RebuildIrKeyWave(block, TSSByteArray{0, 1}, nullptr, 0, tol).empty()) << int(kind);
    }
}

} // namespace

namespace {

// Keys of protocol number 338 in 3-byte records carry one 14-bit value read as
// stored; with other record lengths they are decoded from their wave.
TEST(IrImageReader, Protocol338ReadsItsWordFromTheRecord) {
    // Both widths must read back the value written, whichever path the record length leads to.
    for (int digits : {14, 8}) {
        TProtocolEntry entry;
        TMyTeeView& v = *entry.View;
        setRoot(v, "PID0338", "Sony", 40000, 600, {"1,-1", "2,-1"}, 1);
        auto* f = addFrame(v, 0, "Data", 45000, true);
        lit(v, f, 0, "2400,-600");
        par(v, f, 1, "F", digits);
        lit(v, f, 2, "-x");
        TMyClientGsList lib;
        lib.Append(std::move(entry));
        TCurrCodeInfo info = irCodeSet();
        // 0x2ABC fits 14 bits and 0xA5 fits 8; slots 0 to 2 get the value plus 0, 1 and 2 so the
        // keys are told apart.
        const int64_t value = digits == 14 ? 0x2ABC : 0xA5;
        for (size_t s = 0; s < 3; ++s) {
            TSrcKeyInfo& slot = info.KeySlots[0][s];
            slot.ProtocolIndex = 0;
            slot.PID = "PID0338";
            slot.Params[0] = value + int64_t(s);
        }
        ASSERT_TRUE(BuildIrRemoteImage(info, lib, IrImageDecoder()).ok());
        TCurrCodeInfo read = irCodeSet();
        read.ClearAllPages();
        ASSERT_EQ(ReadIrRemoteImage(info.Image, read, lib, {}), IrReadStatus::Ok);
        for (size_t s = 0; s < 3; ++s) {
            EXPECT_EQ(read.KeySlots[0][s].ProtocolIndex, 0);
            EXPECT_EQ(read.KeySlots[0][s].Params[0], value + int64_t(s)) << digits;
        }
    }
}

} // namespace
