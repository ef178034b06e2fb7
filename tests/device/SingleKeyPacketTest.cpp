/*
 * Builds single-key packets from a protocol library and a key's values, then checks their bytes:
 * an eight-byte head with little-endian words for the body length and the key-data offset, then a
 * one-page, one-key body. A data-only build keeps that offset but carries only the key data. A
 * refused build leaves the packet as it was, and a packet built from a learned protocol reaches a
 * simulated remote unchanged.
 */
#include <gtest/gtest.h>

#include "device/HidUsbManager.h"
#include "device/SingleKeyPacket.h"
#include "protocol/LearnedProtocol.h"
#include "support/DeviceSimulator.h"
#include "support/SearchFixtures.h"

using namespace irt;

namespace {

// Little-endian: bytes 0x34, 0x12 give 0x1234.
uint16_t u16(const TSSByteArray& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

int32_t indexOf(const char* pid) { return FindProtocolIndexIn(test::ShippedLibrary(), pid); }

} // namespace

TEST(SingleKeyPacket, FullPacketHoldsAOnePageOneKeyBody) {
    TUsbAKeyEx key;
    key.LibIndex = indexOf("PID0001");
    key.Values = {0x04, 0x08};
    ASSERT_GE(key.LibIndex, 0);
    ASSERT_TRUE(BuildSingleKeyPacket(test::ShippedLibrary(), key));
    const TSSByteArray& p = key.Packet;
    EXPECT_EQ(p[0], 0xAA);
    EXPECT_EQ(p[1], 0xF1);
    EXPECT_EQ(p[2], 0xFF);
    EXPECT_EQ(p[5], 2);
    // The body is everything after the eight-byte head.
    ASSERT_EQ(u16(p, 3), p.size() - 8);
    TSSByteArray body(p.begin() + 8, p.end());
    EXPECT_EQ(body[0], 1);
    size_t T = u16(body, 1);
    EXPECT_EQ(body[3], 1);
    EXPECT_EQ(u16(body, 4), 6);
    // Byte 6 holds the block's length minus one, so a value of 9 gives T = 6 + 1 + 10 = 17.
    EXPECT_EQ(T, 6u + 1 + (body[6] + 1)); // the block behind its length byte (length - 1)
    EXPECT_EQ(body[T], 1);
    // The key section points past its own three bytes, to T + 3, where the key count and the
    // key-data length L follow.
    EXPECT_EQ(u16(body, T + 1), T + 3);
    EXPECT_EQ(body[T + 3], 1);
    size_t L = body[T + 4];
    EXPECT_EQ(body.size(), T + 5 + L);
    EXPECT_EQ(u16(p, 6), T + 5);

    TUsbAKeyEx data = key;
    data.DataOnly = true;
    ASSERT_TRUE(BuildSingleKeyPacket(test::ShippedLibrary(), data));
    EXPECT_EQ(data.Packet[1], 0xF2);
    // The 0xF2 packet carries only the last L body bytes, yet it keeps the full packet's key-data
    // offset.
    EXPECT_EQ(u16(data.Packet, 3), L);
    EXPECT_EQ(u16(data.Packet, 6), T + 5);
    EXPECT_EQ(TSSByteArray(data.Packet.begin() + 8, data.Packet.end()), TSSByteArray(body.end() - L, body.end()));
}

TEST(SingleKeyPacket, DifferentValuesChangeOnlyTheKeyData) {
    TUsbAKeyEx a, b;
    a.LibIndex = b.LibIndex = indexOf("PID0001");
    a.Values = {0x04, 0x08};
    b.Values = {0x04, 0x09};
    ASSERT_TRUE(BuildSingleKeyPacket(test::ShippedLibrary(), a));
    ASSERT_TRUE(BuildSingleKeyPacket(test::ShippedLibrary(), b));
    ASSERT_EQ(a.Packet.size(), b.Packet.size());
    // Everything before the key data must match, so the two values differ only from keyAt on.
    size_t keyAt = 8 + u16(a.Packet, 6);
    EXPECT_TRUE(std::equal(a.Packet.begin(), a.Packet.begin() + keyAt, b.Packet.begin()));
    EXPECT_NE(a.Packet, b.Packet);
}

TEST(SingleKeyPacket, FixedBlockOfTheNoCarrierPlaceholder) {
    TUsbAKeyEx key;
    key.LibIndex = indexOf("PID0119");
    ASSERT_GE(key.LibIndex, 0);
    key.Values.assign(UserParamCount(*test::ShippedLibrary()[key.LibIndex].View), 1);
    ASSERT_TRUE(BuildSingleKeyPacket(test::ShippedLibrary(), key));
    TSSByteArray body(key.Packet.begin() + 8, key.Packet.end());
    size_t T = u16(body, 1);
    EXPECT_EQ(body[T + 4], 16);
}

TEST(SingleKeyPacket, RefusalsLeaveThePacketAlone) {
    TUsbAKeyEx key;
    key.Packet = {1, 2, 3};
    // A key with its library index as constructed is refused, and so is an index past the
    // library's end.
    EXPECT_FALSE(BuildSingleKeyPacket(test::ShippedLibrary(), key));
    key.LibIndex = 100000;
    EXPECT_FALSE(BuildSingleKeyPacket(test::ShippedLibrary(), key));
    EXPECT_EQ(key.Packet, (TSSByteArray{1, 2, 3}));
    // 561 bytes is the largest packet a search takes.
    EXPECT_TRUE(FitsSearchPacket(TSSByteArray(561)));
    EXPECT_FALSE(FitsSearchPacket(TSSByteArray(562)));
}

TEST(SingleKeyPacket, LearnedRawKeyGoesToTheRemote) {
    TMyClientGsList own;
    // A caller's own list, holding only the learned protocol.
    UserStrArray wave;
    for (int i = 0; i < 12; ++i) {
        // This builds twelve mark/space pairs with every third mark doubled (12000, 6000, 6000, …)
        // and a closing mark, learned at 36000.
        wave.push_back(i % 3 ? 6000 : 12000);
        wave.push_back(-6000);
    }
    wave.push_back(6000);
    TInt64Arr values;
    int32_t at = LearnProtocol(wave, 36000, own, values);
    ASSERT_GE(at, 0);
    TUsbAKeyEx key;
    key.LibIndex = at;
    key.Values = values;
    ASSERT_TRUE(BuildSingleKeyPacket(own, key));

    auto sim = std::make_shared<sim::DeviceSimulator>();
    sim::RemoteOptions o;
    // Product 3 uses 65-byte reports on device set 1.
    o.Product = AcceptedProductNames()[3];
    o.InputLength = o.OutputLength = 65;
    auto dev = sim->Plug(o);
    TMyHIDUSBMange mgr(sim);
    mgr.SelectDeviceSet(1);
    ASSERT_TRUE(mgr.CanSendCode());
    ASSERT_TRUE(mgr.SendPacket(key.Packet));
    EXPECT_EQ(dev->LastPacket(), key.Packet);
}
