// Code sets filled from the shipped protocol library are built into an image and
// read back: every key returns with its protocol and values in its slot.

#include <gtest/gtest.h>

#include "IrImageFixtures.h"
#include "device/DeviceRecords.h"
#include "device/IrImageBuilder.h"
#include "device/IrImageReader.h"
#include "support/SampleProtocols.h"

using namespace irt;
using namespace irt::test;

namespace {

// The values the image carries for a slot: the protocol's user parameters.
TInt64Arr carried(const TSrcKeyInfo& slot, const TMyClientGsList& lib) {
    // Counts the user parameters of the slot's protocol and compares only that many leading
    // values. min keeps the range inside Params when the slot holds fewer. The slot's
    // ProtocolIndex must be a valid library index, and expectSameKeys makes sure of that before
    // calling it.
    const size_t n = size_t(UserParamCount(*lib[size_t(slot.ProtocolIndex)].View));
    return TInt64Arr(slot.Params.begin(), slot.Params.begin() + std::min(n, slot.Params.size()));
}

// Starts from a fresh code set with every page cleared, so a slot the reader leaves alone reads
// back with ProtocolIndex -1. The chip type is copied before reading because the tick length and
// the carrier divisor depend on it.
TCurrCodeInfo readBack(const TCurrCodeInfo& built, IrReadStatus& status) {
    TCurrCodeInfo read = irCodeSet();
    read.ClearAllPages();
    read.ChipType = built.ChipType;
    status = ReadIrRemoteImage(built.Image, read, shippedLibrary(), {});
    return read;
}

// A slot that is empty in the built set must stay empty after reading. For a filled slot the
// protocol index is asserted first, so a mismatch ends the check there and carried never reads
// parameters through the wrong protocol.
void expectSameKeys(const TCurrCodeInfo& built, const TCurrCodeInfo& read) {
    const auto& lib = shippedLibrary();
    for (int32_t p = 0; p < built.PageCount; ++p)
        for (size_t s = 0; s < built.KeySlots[size_t(p)].size(); ++s) {
            const TSrcKeyInfo& a = built.KeySlots[size_t(p)][s];
            const TSrcKeyInfo& b = read.KeySlots[size_t(p)][s];
            if (a.ProtocolIndex < 0) {
                EXPECT_EQ(b.ProtocolIndex, -1) << "page " << p << " slot " << s;
                continue;
            }
            ASSERT_EQ(b.ProtocolIndex, a.ProtocolIndex) << a.PID.str() << " page " << p << " slot " << s;
            EXPECT_EQ(b.PID, a.PID);
            EXPECT_EQ(carried(b, lib), carried(a, lib)) << a.PID.str() << " page " << p << " slot " << s;
        }
}

// Every library index except PID0119, which the encoder refuses with IrRefusedProtocol, so an
// image holding it could never be built.
std::vector<int32_t> acceptedProtocols() {
    std::vector<int32_t> out;
    const auto& lib = shippedLibrary();
    for (size_t i = 0; i < lib.size(); ++i)
        if (lib[i].View->RootRec()->PID != std::string_view("PID0119")) out.push_back(int32_t(i));
    return out;
}

class IrImageRoundTrip : public ::testing::TestWithParam<int32_t> {};

TEST_P(IrImageRoundTrip, EveryKeyOfOneProtocolReturns) {
    const int32_t lib = GetParam();
    const TMyTeeView& view = *shippedLibrary()[size_t(lib)].View;
    // The seed is fixed per protocol, so a failure replays with the same values. Page p fills
    // every (p+1)-th slot: page 0 fills every slot, page 2 fills slots 0, 3, 6 and so on. Full and
    // sparse pages are both built, and the gaps must read back empty.
    std::mt19937 rng(1234 + uint32_t(lib));
    TCurrCodeInfo info = irCodeSet();
    for (int32_t p = 0; p < info.PageCount; ++p)
        for (size_t s = 0; s < info.KeySlots[size_t(p)].size(); s += size_t(p + 1))
            putProtocolKey(info, p, s, lib, randomParams(view, rng));
    TIrBuildResult r = BuildIrRemoteImage(info, shippedLibrary(), IrImageDecoder());
    ASSERT_TRUE(r.ok()) << view.RootRec()->PID.str() << ": " << r.Message << " " << r.Reason;
    IrReadStatus status;
    TCurrCodeInfo read = readBack(info, status);
    EXPECT_EQ(status, IrReadStatus::Ok) << view.RootRec()->PID.str();
    // PID6667 builds and reads without error, but every slot must come back empty instead of being
    // compared.
    if (view.RootRec()->PID == std::string_view("PID6667")) {
        // Its block has a symbol kind of its own that yields no wave: keys stay as they were.
        for (int32_t p = 0; p < read.PageCount; ++p)
            for (const auto& slot : read.KeySlots[size_t(p)]) EXPECT_EQ(slot.ProtocolIndex, -1);
        return;
    }
    expectSameKeys(info, read);
}

// Each instance is named by its protocol's PID.
INSTANTIATE_TEST_SUITE_P(Shipped, IrImageRoundTrip, ::testing::ValuesIn(acceptedProtocols()),
                         [](const auto& i) { return shippedLibrary()[size_t(i.param)].View->RootRec()->PID.str(); });

} // namespace

namespace {

// Every page full, each slot with a protocol drawn at random from those the reader can read back.
TCurrCodeInfo fullMixedCodeSet(uint32_t seed) {
    std::mt19937 rng(seed);
    // PID6667 is left out as well, since its keys never read back and expectSameKeys would fail on
    // them.
    std::vector<int32_t> readable;
    for (int32_t i : acceptedProtocols())
        if (shippedLibrary()[size_t(i)].View->RootRec()->PID != std::string_view("PID6667")) readable.push_back(i);
    TCurrCodeInfo info = irCodeSet();
    for (int32_t p = 0; p < info.PageCount; ++p)
        for (size_t s = 0; s < info.KeySlots[size_t(p)].size(); ++s) {
            const int32_t lib = readable[std::uniform_int_distribution<size_t>(0, readable.size() - 1)(rng)];
            putProtocolKey(info, p, s, lib, randomParams(*shippedLibrary()[size_t(lib)].View, rng));
        }
    return info;
}

TEST(IrImageRoundTripMixed, EveryPageFullOfMixedProtocols) {
    // Chip type 5 has its own tick; 0 and the others differ in the carrier divisor.
    for (auto [seed, chip] : {std::pair{1u, uint8_t(1)}, {2u, uint8_t(0)}, {3u, uint8_t(5)}}) {
        // Every slot of every page is filled, so the image is as large as this code set gets. It
        // must still fit IrImageBufferSize and bring back each page's brand and model.
        TCurrCodeInfo info = fullMixedCodeSet(seed);
        info.ChipType = chip;
        TIrBuildResult r = BuildIrRemoteImage(info, shippedLibrary(), IrImageDecoder());
        ASSERT_TRUE(r.ok()) << r.Message << " " << r.Reason;
        EXPECT_LE(info.Image.size(), IrImageBufferSize);
        IrReadStatus status;
        TCurrCodeInfo read = readBack(info, status);
        EXPECT_EQ(status, IrReadStatus::Ok);
        expectSameKeys(info, read);
        for (int32_t p = 0; p < read.PageCount; ++p) {
            EXPECT_EQ(read.Brand[size_t(p)], info.Brand[size_t(p)]);
            EXPECT_EQ(read.Model[size_t(p)], info.Model[size_t(p)]);
        }
    }
}

TEST(IrImageRoundTripMixed, BuildingTwiceGivesTheSameBytes) {
    // The same seed gives the same protocols and values in both sets, so any other byte difference
    // comes from the builder. Copying b's stamp bytes into a makes those positions equal before
    // the whole images are compared.
    TCurrCodeInfo a = fullMixedCodeSet(7), b = fullMixedCodeSet(7);
    ASSERT_TRUE(BuildIrRemoteImage(a, shippedLibrary(), IrImageDecoder()).ok());
    ASSERT_TRUE(BuildIrRemoteImage(b, shippedLibrary(), IrImageDecoder()).ok());
    // Only the date stamp may differ between two builds.
    for (size_t i = 20; i < 24; ++i) a.Image[i] = b.Image[i];
    a.Image[28] = b.Image[28];
    EXPECT_EQ(a.Image, b.Image);
}

} // namespace

namespace {

// Ones alternating between symbols 3 and 1, most significant digit first: the
// values the remote sends decode to the values built.
TEST(IrImageRoundTripAlternating, ValuesComeBack) {
    // A one-entry library, so ProtocolIndex 0 names the alternating protocol; only slots 0 to 2 of
    // page 1 are filled.
    TMyClientGsList lib;
    TProtocolEntry e;
    buildAlternating(*e.View, "PID0907");
    lib.Append(std::move(e));
    TCurrCodeInfo info = irCodeSet();
    // These are the values whose block and key-data bytes are traced in
    // AlternatingOnesSentMostSignificantFirst; here only their return through the reader is
    // checked.
    const TInt64Arr values[] = {{0x35, 0x9C}, {0x35, 0x1B}, {0xC4, 0x01}};
    for (size_t s = 0; s < 3; ++s) {
        TSrcKeyInfo& slot = info.KeySlots[1][s];
        slot.ProtocolIndex = 0;
        slot.PID = "PID0907";
        slot.Params = {values[s][0], values[s][1]};
    }
    TIrBuildResult r = BuildIrRemoteImage(info, lib, IrImageDecoder());
    ASSERT_TRUE(r.ok()) << r.Reason;
    TCurrCodeInfo read = irCodeSet();
    read.ClearAllPages();
    ASSERT_EQ(ReadIrRemoteImage(info.Image, read, lib, {}), IrReadStatus::Ok);
    for (size_t s = 0; s < 3; ++s) {
        const TSrcKeyInfo& slot = read.KeySlots[1][s];
        EXPECT_EQ(slot.ProtocolIndex, 0) << s;
        EXPECT_EQ(slot.Params[0], values[s][0]) << s;
        EXPECT_EQ(slot.Params[1], values[s][1]) << s;
    }
}

} // namespace
