/*
 * Checks the device record helpers. Each seal is one byte holding 0xCC plus the sum of the bytes
 * before it, modulo 256: at offset 28 in a header, 45 in an info block and 15 in a trailer. Bytes
 * after the seal are not covered. Records too short to hold the seal are refused both ways. The
 * tests also cover how a memory-size code maps to a byte count, and a header date written as year,
 * month, day and hour.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "device/DeviceRecords.h"

using namespace irt;

namespace {

struct SealCase {
    size_t size;
    uint8_t fill;
    size_t sealPos;
    uint8_t seal;
};

std::vector<uint8_t> record(const SealCase& c) { return std::vector<uint8_t>(c.size, c.fill); }

TEST(DeviceRecords, SealsOfUniformRecords) {
    // 0xCC + n x fill, wrapping modulo 256.
    const SealCase cases[] = {
        {IrHeaderSize, 0x00, 28, 0xCC},
        {IrHeaderSize, 0xFF, 28, 0xB0},
        {InfoBlockSize, 0x00, 45, 0xCC},
        {InfoBlockSize, 0x01, 45, 0xF9},
        {InfoBlockSize, 0xFF, 45, static_cast<uint8_t>(0xCC + 45 * 0xFF)},
        {TrailerSize, 0x00, 15, 0xCC},
        {TrailerSize, 0xFF, 15, static_cast<uint8_t>(0xCC + 15 * 0xFF)},
    };
    for (const auto& c : cases) {
        auto r = record(c);
        if (c.size == IrHeaderSize) {
            ASSERT_TRUE(SetHeaderSum(r));
            EXPECT_TRUE(VerifyHeaderSum(r));
        } else if (c.size == InfoBlockSize) {
            ASSERT_TRUE(SetInfoBlockSum(r));
            EXPECT_TRUE(VerifyInfoBlockSum(r));
        } else {
            ASSERT_TRUE(SetTrailerSum(r));
            EXPECT_TRUE(VerifyTrailerSum(r));
        }
        EXPECT_EQ(r[c.sealPos], c.seal) << "size " << c.size << " fill " << int(c.fill);
        // Only the seal byte changed.
        for (size_t i = 0; i < r.size(); ++i) {
            if (i != c.sealPos) {
                EXPECT_EQ(r[i], c.fill);
            }
        }
    }
}

TEST(DeviceRecords, BytesAfterTheSealAreNotCovered) {
    std::vector<uint8_t> h(IrHeaderSize, 0);
    SetHeaderSum(h);
    // Bytes 29 and 31 lie after the seal, so changing them keeps the header valid.
    h[29] = 7;
    h[31] = 9;
    EXPECT_TRUE(VerifyHeaderSum(h));
    h[27] = 1;
    EXPECT_FALSE(VerifyHeaderSum(h));

    std::vector<uint8_t> info(InfoBlockSize, 3);
    SetInfoBlockSum(info);
    info[46] = 0x55;
    EXPECT_TRUE(VerifyInfoBlockSum(info));
    info[0] ^= 1;
    EXPECT_FALSE(VerifyInfoBlockSum(info));

    std::vector<uint8_t> t(TrailerSize, 5);
    SetTrailerSum(t);
    EXPECT_TRUE(VerifyTrailerSum(t));
    t[15] ^= 0x80;
    EXPECT_FALSE(VerifyTrailerSum(t));
}

TEST(DeviceRecords, ShortRecordsAreNeitherReadNorWrittenPastTheirEnd) {
    // The seal byte at offset 28 needs 29 bytes, so 28 are refused.
    std::vector<uint8_t> shortHeader(28, 0);
    EXPECT_FALSE(SetHeaderSum(shortHeader));
    EXPECT_FALSE(VerifyHeaderSum(shortHeader));
    std::vector<uint8_t> shortInfo(45, 0);
    EXPECT_FALSE(SetInfoBlockSum(shortInfo));
    EXPECT_FALSE(VerifyInfoBlockSum(shortInfo));
    std::vector<uint8_t> shortTrailer(15, 0);
    EXPECT_FALSE(SetTrailerSum(shortTrailer));
    EXPECT_FALSE(VerifyTrailerSum(shortTrailer));
    std::vector<uint8_t> noDate(23, 0);
    // The date takes bytes 20 to 23, so 23 bytes are too few.
    EXPECT_FALSE(StampHeaderDate(noDate, std::tm{}));
}

TEST(DeviceRecords, MemorySizeFromCode) {
    const std::pair<uint8_t, int32_t> cases[] = {
        {0x00, 1024}, {0x03, 1024}, {0xF3, 1024}, {0x04, 2048}, {0xF7, 2048},
        {0x08, 4096}, {0x0C, 4096}, {0xFF, 4096},
    };
    for (auto [code, size] : cases) EXPECT_EQ(MemorySizeFromCode(code), size) << int(code);
}

TEST(DeviceRecords, StampHeaderDateWritesYearMonthDayHour) {
    std::array<uint8_t, IrHeaderSize> h{};
    h.fill(0xEE);
    std::tm when{};
    when.tm_year = 2009 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 7;
    when.tm_hour = 14;
    when.tm_min = 59;
    // Year 2009 is stored as 9 and the month as 1-based 3. Hour 14 is plain binary 0x0E, not BCD.
    // Minutes are not written, and bytes 19 and 24 stay untouched.
    ASSERT_TRUE(StampHeaderDate(h, when));
    EXPECT_EQ(h[20], 0x09);
    EXPECT_EQ(h[21], 0x03);
    EXPECT_EQ(h[22], 0x07);
    EXPECT_EQ(h[23], 0x0E);
    EXPECT_EQ(h[19], 0xEE);
    EXPECT_EQ(h[24], 0xEE);
}

TEST(DeviceRecords, StampHeaderDateUsesTheLocalClock) {
    std::array<uint8_t, IrHeaderSize> h{};
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // With no time given, the current local time is used, and the year is stored as years since
    // 2000.
    ASSERT_TRUE(StampHeaderDate(h));
    EXPECT_EQ(h[20], static_cast<uint8_t>(local.tm_year - 100));
    EXPECT_EQ(h[21], local.tm_mon + 1);
    EXPECT_EQ(h[22], local.tm_mday);
}

} // namespace
