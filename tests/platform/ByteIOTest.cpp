/*
 * Checks the byte writer and reader that lay out records in little-endian order, with short
 * strings stored as one length byte followed by a field padded to a fixed capacity, and the
 * ShortString field that cuts text to its capacity.
 */
#include <gtest/gtest.h>

#include "platform/ByteIO.h"
#include "platform/ShortString.h"

using namespace irt;

TEST(ByteIO, WritesLittleEndianAndReadsBack) {
    ByteWriter w;
    w.u8(0x01);
    w.u16(0x0302);
    w.i32(-2);
    w.u64(0x0102030405060708ull);
    w.shortString("abc", 5);
    // Trace: u16 0x0302 gives 02 03, i32 -2 gives FE FF FF FF, and the short string is length byte
    // 3, then abc, then two zero bytes filling capacity 5, for 21 bytes in all.
    const Bytes expect = {0x01, 0x02, 0x03, 0xFE, 0xFF, 0xFF, 0xFF, 0x08, 0x07, 0x06, 0x05,
                          0x04, 0x03, 0x02, 0x01, 3,    'a',  'b',  'c',  0,    0};
    EXPECT_EQ(w.data(), expect);

    ByteReader r(w.data());
    uint8_t a;
    uint16_t b;
    int32_t c;
    uint64_t d;
    std::string s;
    ASSERT_TRUE(r.u8(a) && r.u16(b) && r.i32(c) && r.u64(d) && r.shortString(s, 5));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0x0302);
    EXPECT_EQ(c, -2);
    EXPECT_EQ(d, 0x0102030405060708ull);
    EXPECT_EQ(s, "abc");
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteIO, ReadPastEndFailsAndStaysFailed) {
    const Bytes three = {1, 2, 3};
    ByteReader r(three);
    uint32_t v = 77;
    // Only three bytes are left, so the four-byte read fails without touching v.
    EXPECT_FALSE(r.u32(v));
    EXPECT_EQ(v, 77u);
    EXPECT_TRUE(r.failed());
    uint8_t b;
    EXPECT_FALSE(r.u8(b)); // a failed reader never resumes mid-record
    EXPECT_FALSE(ByteReader(three).skip(4));
}

TEST(ByteIO, ShortStringLengthAboveCapacityIsMalformed) {
    const Bytes bad = {9, 'a', 'b', 'c', 'd', 'e', 'f'};
    ByteReader r(bad);
    std::string s;
    // Length byte 9 is above capacity 5, so the field is refused even though six bytes follow it.
    EXPECT_FALSE(r.shortString(s, 5));
    // A short field cut off by the end of the data also fails.
    const Bytes cut = {2, 'a', 'b'};
    ByteReader r2(cut);
    EXPECT_FALSE(r2.shortString(s, 5));
}

TEST(ShortString, CutsToCapacityAndKeepsBytes) {
    ShortString<4> s("abcdef");
    EXPECT_EQ(s.str(), "abcd");
    const char gbk[] = "\xD2\xFD\xB5\xBC";
    s = gbk;
    ByteWriter w;
    s.write(w);
    // One length byte plus a four-byte field, which the four high bytes fill exactly.
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(w.data()[0], 4);
    EXPECT_EQ(w.data()[1], 0xD2);
}
