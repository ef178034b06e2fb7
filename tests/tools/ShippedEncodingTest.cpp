// The shipped protocols encoded with the engine, compared with the bit patterns
// that the protocols' published layouts give.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/IRDecoding.h"
#include "protocol/PulseShape.h"
#include "tools/ShippedSources.h"

using namespace irt;
using namespace irt::test;

namespace {

// Encodes a copy of a shipped protocol (encoding writes into the records).
UserStrArray Encode(const std::string& Pid, const TInt64Arr& Values, uint8_t AltIndex = 0) {
    const ProtocolSourceEntry* entry = FindShipped(Pid);
    if (!entry) {
        ADD_FAILURE() << Pid << " missing";
        return {};
    }
    TMyTeeView view = entry->View;
    TIRDecoding d;
    d.SetProtocol(&view);
    d.SetParams(Values);
    d.RepeatCount = 1;
    d.AltIndex = AltIndex;
    if (d.Encode() != TIRDecoding::EncodeResult::Ok) {
        ADD_FAILURE() << Pid << " does not encode";
        return {};
    }
    UserStrArray merged;
    UserStrArray out = d.Output();
    MergeSameSign(out, int32_t(out.size()), merged);
    return merged;
}

// Pulse-distance bits: Count (mark, space) pairs from index First; a space longer
// than Split (tenths of a microsecond) is a 1.
std::vector<int> DistanceBits(const UserStrArray& P, size_t First, size_t Count, int32_t Split) {
    std::vector<int> bits;
    for (size_t i = 0; i < Count && First + 2 * i + 1 < P.size(); ++i) bits.push_back(-P[First + 2 * i + 1] > Split);
    return bits;
}

// Bytes from bits sent least significant first.
std::vector<int> LsbBytes(const std::vector<int>& Bits) {
    std::vector<int> bytes((Bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < Bits.size(); ++i) bytes[i / 8] |= Bits[i] << (i % 8);
    return bytes;
}

// The NEC frame as the published layout gives it, tenths of a microsecond.
UserStrArray NecFrame(std::vector<int> Bytes) {
    UserStrArray p = {90240, -45120};
    int32_t sum = 9024 + 4512;
    for (int b : Bytes)
        for (int i = 0; i < 8; ++i) {
            int32_t space = (b >> i) & 1 ? 1692 : 564;
            p.push_back(5640);
            p.push_back(-space * 10);
            sum += 564 + space;
        }
    p.push_back(5640);
    p.push_back(-(108000 - sum - 564) * 10);
    return p;
}

} // namespace

TEST(ShippedEncoding, EveryProtocolEncodes) {
    for (const auto& e : ShippedProtocols()) {
        SCOPED_TRACE(e.View.RootRec()->PID.str());
        TTrueParaArray params;
        ASSERT_TRUE(GetUserParams(e.View, false, params));
        TInt64Arr ones(params.size(), 1);
        UserStrArray p = Encode(e.View.RootRec()->PID.str(), ones);
        ASSERT_GE(p.size(), 4u);
        EXPECT_LT(p.back(), 0); // ends with its gap
        for (int32_t v : p) EXPECT_NE(v, 0);
    }
}

TEST(ShippedEncoding, NecSendsAddressCommandAndTheirInversesThenOneDitto) {
    UserStrArray expected = NecFrame({0x04, 0xFB, 0x08, 0xF7});
    for (int32_t v : {90240, -22560, 5640, -(108000 - 9024 - 2256 - 564) * 10}) expected.push_back(v);
    EXPECT_EQ(Encode("PID0001", {0x04, 0x08}), expected);
    // NEC2 repeats the whole frame instead.
    EXPECT_EQ(Encode("PID0002", {0x04, 0x08}), NecFrame({0x04, 0xFB, 0x08, 0xF7}));
}

TEST(ShippedEncoding, NecVariantsPlaceTheirBytes) {
    struct Case {
        const char* pid;
        TInt64Arr values;
        std::vector<int> bytes;
    } cases[] = {
        {"PID0051", {0x04, 0x12, 0x08}, {0x04, 0x12, 0x08, 0xF7}},
        {"PID0003", {0x04, 0x12, 0x08, 0x33}, {0x04, 0x12, 0x08, 0x33}},
        {"PID0005", {0xA5, 0x1C}, {0xA5, 0x5A, 0x1C, 0xE3}},
        {"PID0006", {0x07, 0x02}, {0x07, 0x07, 0x02, 0xFD}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pid);
        UserStrArray p = Encode(c.pid, c.values);
        EXPECT_EQ(LsbBytes(DistanceBits(p, 2, 32, 11280)), c.bytes);
    }
    // NEC42: 13-bit address and its inverse, then the command and its inverse.
    UserStrArray p = Encode("PID0004", {0x1ABC, 0x5E});
    auto bits = DistanceBits(p, 2, 42, 11280);
    uint32_t d = 0, nd = 0, f = 0, nf = 0;
    for (int i = 0; i < 13; ++i) d |= uint32_t(bits[size_t(i)]) << i, nd |= uint32_t(bits[size_t(13 + i)]) << i;
    for (int i = 0; i < 8; ++i) f |= uint32_t(bits[size_t(26 + i)]) << i, nf |= uint32_t(bits[size_t(34 + i)]) << i;
    EXPECT_EQ(d, 0x1ABCu);
    EXPECT_EQ(nd, 0x1FFFu ^ 0x1ABC);
    EXPECT_EQ(f, 0x5Eu);
    EXPECT_EQ(nf, 0xFFu ^ 0x5E);
}

TEST(ShippedEncoding, KaseikyoChecksEqualTheByteXor) {
    struct Case {
        int64_t v, g1, g2, f, id;
    } cases[] = {
        {0x2002, 8, 0, 0x3D0, 0}, // Panasonic: bytes on air 02 20 80 00 3D BD
        {0x3254, 1, 4, 0x155, 3},
        {0xFFFF, 15, 15, 0x3FF, 3},
        {0x0001, 0, 9, 0x201, 1},
    };
    for (const auto& c : cases) {
        UserStrArray p = Encode("PID0011", {c.v, c.g1, c.g2, c.f, c.id});
        auto bytes = LsbBytes(DistanceBits(p, 2, 48, 8640));
        ASSERT_EQ(bytes.size(), 6u);
        int parity = int((c.v ^ (c.v >> 4) ^ (c.v >> 8) ^ (c.v >> 12)) & 15);
        std::vector<int> expected = {int(c.v & 0xFF), int(c.v >> 8), parity | int(c.g1 << 4),
                                     int(c.g2 | ((c.f & 15) << 4)), int((c.f >> 4) | (c.id << 6))};
        expected.push_back(expected[2] ^ expected[3] ^ expected[4]);
        EXPECT_EQ(bytes, expected) << std::hex << c.v;
    }
    UserStrArray p = Encode("PID0011", {0x2002, 8, 0, 0x3D0, 0});
    EXPECT_EQ(LsbBytes(DistanceBits(p, 2, 48, 8640)), (std::vector<int>{0x02, 0x20, 0x80, 0x00, 0x3D, 0xBD}));
}

TEST(ShippedEncoding, SharpSecondHalfInvertsCommandAndExpansionButNotAddress) {
    for (auto [pid, x] : {std::pair{"PID0008", 1}, std::pair{"PID0009", 0}}) {
        SCOPED_TRACE(pid);
        UserStrArray p = Encode(pid, {0x11, 0x5A});
        // Two halves of 15 bits and a stop mark each; symbols 1,-3 and 1,-7 of 264 us.
        auto first = DistanceBits(p, 0, 15, 2640 * 5);
        auto second = DistanceBits(p, 32, 15, 2640 * 5);
        auto value = [](const std::vector<int>& b, size_t from, size_t n) {
            int v = 0;
            for (size_t i = 0; i < n; ++i) v |= b[from + i] << i;
            return v;
        };
        EXPECT_EQ(value(first, 0, 5), 0x11);
        EXPECT_EQ(value(first, 5, 8), 0x5A);
        EXPECT_EQ(value(first, 13, 2), x);
        EXPECT_EQ(value(second, 0, 5), 0x11);
        EXPECT_EQ(value(second, 5, 8), 0xA5);
        EXPECT_EQ(value(second, 13, 2), 3 ^ x);
    }
}

TEST(ShippedEncoding, SircSendsCommandThenAddressAsMarkWidths) {
    UserStrArray p = Encode("PID0021", {21, 26, 226});
    ASSERT_EQ(p.size(), 2u + 2 * 20);
    EXPECT_EQ(p[0], 24000);
    std::vector<int> bits;
    for (size_t i = 0; i < 20; ++i) bits.push_back(p[2 + 2 * i] > 9000);
    uint32_t v = 0;
    for (size_t i = 0; i < 20; ++i) v |= uint32_t(bits[i]) << i;
    EXPECT_EQ(v, 21u | 26u << 7 | 226u << 12);
    // The last bit's space runs into the gap up to the 45 ms period.
    int64_t total = 0;
    for (int32_t d : p) total += d < 0 ? -d : d;
    EXPECT_EQ(total, 450000);
}

TEST(ShippedEncoding, Rc6SendsItsToggleAsTheChosenAlternative) {
    // Leader; start bit 1 and mode 000 in 444 us half-bits (1 = mark first); then the
    // double-width toggle, alternative 0 mark first; then D = 0 begins with a space.
    UserStrArray t1 = Encode("PID0047", {0, 0}, 0);
    UserStrArray t0 = Encode("PID0047", {0, 0}, 1);
    const UserStrArray head = {26640, -8880, 4440, -8880, 4440, -4440, 4440, -4440};
    ASSERT_GE(t1.size(), 10u);
    ASSERT_GE(t0.size(), 12u);
    UserStrArray e1 = head, e0 = head;
    e1.insert(e1.end(), {4440 + 8880, -8880 - 4440});
    e0.insert(e0.end(), {4440, -8880, 8880, -4440});
    EXPECT_EQ((UserStrArray{t1.begin(), t1.begin() + 10}), e1);
    EXPECT_EQ((UserStrArray{t0.begin(), t0.begin() + 12}), e0);
}

TEST(ShippedEncoding, Rc5FamilyDiffersOnlyInTiming) {
    UserStrArray a = Encode("PID0043", {5, 33});
    UserStrArray b = Encode("PID0044", {5, 33});
    UserStrArray x = Encode("PID0046", {5, 33});
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i + 1 < a.size(); ++i) EXPECT_EQ(a[i] / 8890, b[i] / 8440) << i;
    // The first half-bit is a space (1 = space first); S2 T = 1 0 for RC5, 0 0 for RC5X.
    EXPECT_EQ((UserStrArray{a.begin(), a.begin() + 4}), (UserStrArray{-8890, 8890, -8890, 17780}));
    EXPECT_EQ((UserStrArray{x.begin(), x.begin() + 4}), (UserStrArray{-8890, 17780, -8890, 8890}));
}
