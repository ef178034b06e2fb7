/*
 * Tests that build USB remote images from a code set and the shipped protocol library, and read
 * them back. Most tests build an image with BuildUsbRemoteImage, then either take it apart with
 * SplitUsbImage to check its wrapper, info block, protocol list and body, or hand it to
 * ReadUsbRemoteImage or ParseUsbRemoteImage and compare the key slots that come back. Build
 * refusals, size limits, macro-delay rules, page doubling, learned raw waves and damaged input are
 * covered as separate cases. The fixture set Usb6CodeSet is the starting point for most cases.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "device/DeviceRecords.h"
#include "device/UsbImageBuilder.h"
#include "device/UsbImageLayout.h"
#include "device/UsbImageReader.h"
#include "protocol/IrPub.h"
#include "UsbImageFixtures.h"
#include "support/SampleProtocols.h"

namespace irt {
namespace {

using test::PutKey;
using test::ShippedLibrary;

int32_t libIndex(const char* pid) { return FindProtocolIndexIn(ShippedLibrary(), pid); }

// The smallest buildable code set: one key at page 0, slot 0, using PID0001 with the parameters
// 0x04 and 0x08.
TCurrCodeInfo necSet() {
    TCurrCodeInfo info = test::Usb6CodeSet();
    PutKey(info, ShippedLibrary(), 0, 0, libIndex("PID0001"), {0x04, 0x08});
    return info;
}

// The reader needs the same DoublePages setting the builder used to lay out the pages, so it is
// copied from the built set; the empty look-up means no factory page can be resolved.
bool readBack(const TCurrCodeInfo& built, TCurrCodeInfo& out) {
    out = test::Usb6CodeSet();
    out.DoublePages = built.DoublePages;
    return ReadUsbRemoteImage(built.Image, out, ShippedLibrary(), {});
}

TEST(UsbImage, WrapperTrailerAndInfoBlock) {
    TCurrCodeInfo info = necSet();
    info.ModelId = 0x0201;
    TUsbBuildError error;
    ASSERT_TRUE(BuildUsbRemoteImage(info, ShippedLibrary(), error)) << error.Text;
    const TSSByteArray& img = info.Image;
    ASSERT_EQ(img.size(), size_t(info.ImageLength) + UsbWrapperSize);
    // The wrapper's first eight bytes are two fixed bytes, then ImageLength minus 16 with the low
    // byte first, then four 0xFF bytes. For ImageLength 0x0130 that gives 0x20, 0x01.
    EXPECT_EQ(Bytes(img.begin(), img.begin() + 8),
              (Bytes{0xAA, 0xAA, uint8_t(info.ImageLength - 16), uint8_t((info.ImageLength - 16) >> 8), 0xFF, 0xFF,
                     0xFF, 0xFF}));
    TUsbImagePieces pieces;
    ASSERT_TRUE(SplitUsbImage(img, pieces));
    // ModelId 0x0201 is stored low byte first in trailer bytes 0 and 1. Bytes 6 and 7 hold the
    // bitwise complements of those two bytes (0xFE, 0xFD).
    EXPECT_EQ(pieces.Trailer[0], 0x01);
    EXPECT_EQ(pieces.Trailer[1], 0x02);
    EXPECT_EQ(pieces.Trailer[6], 0xFE);
    EXPECT_EQ(pieces.Trailer[7], 0xFD);
    EXPECT_EQ(pieces.Info[usbinfo::PageCount], 6);
    EXPECT_EQ(pieces.Info[usbinfo::KeyCounts], 1);
    EXPECT_EQ(pieces.Info[usbinfo::ProtocolCount], 1);
    EXPECT_EQ(pieces.Pids, TIRWORDArry{1});
    // The info block's body sum is an 8-bit sum that wraps around; for example, the bytes 0xF0 and
    // 0x20 sum to 0x10.
    uint8_t s = 0;
    for (uint8_t b : pieces.Body) s = uint8_t(s + b);
    EXPECT_EQ(pieces.Info[usbinfo::BodySum], s);
}

TEST(UsbImage, FactoryPagesWithoutMacrosListNoProtocols) {
    TCurrCodeInfo info = necSet();
    // Source 0 on every page marks them all as factory pages. Such pages put no protocol into the
    // image and leave the body sum at zero.
    for (int32_t p = 0; p < info.PageCount; ++p) info.Source[size_t(p)] = 0;
    info.CodeId[0] = 123;
    TUsbBuildError error;
    ASSERT_TRUE(BuildUsbRemoteImage(info, ShippedLibrary(), error));
    TUsbImagePieces pieces;
    ASSERT_TRUE(SplitUsbImage(info.Image, pieces));
    EXPECT_EQ(pieces.Info[usbinfo::ProtocolCount], 0);
    EXPECT_EQ(pieces.Info[usbinfo::BodySum], 0);
    EXPECT_TRUE(pieces.Pids.empty());
    // Info bytes 0 and 1 carry page 0's code id, low byte first.
    EXPECT_EQ(pieces.Info[0] | (pieces.Info[1] << 8), 123);
    // The factory page comes back through the factory look-up.
    TCurrCodeInfo out = test::Usb6CodeSet();
    std::vector<std::pair<int32_t, uint16_t>> asked;
    // The reader asks the callback once for each factory page, passing the page and its code id,
    // and records every request.
    ASSERT_TRUE(ReadUsbRemoteImage(info.Image, out, ShippedLibrary(), [&](int32_t p, uint16_t code) {
        asked.push_back({p, code});
        return true;
    }));
    EXPECT_EQ(asked, (std::vector<std::pair<int32_t, uint16_t>>{{0, 123}}));
}

TEST(UsbImage, PageDoublingGivesTwiceThePages) {
    TCurrCodeInfo info = test::Usb6CodeSet();
    info.PageCount = 3;
    info.DoublePages = true;
    // With doubled pages each page holds two key sets of PageKeyCount slots each, so slot k+2 is
    // index 2 of the second set.
    info.PageKeyCount = uint8_t(info.ModelKeyCount / 2);
    int32_t k = info.PageKeyCount;
    PutKey(info, ShippedLibrary(), 1, k + 2, libIndex("PID0001"), {7, 9}); // page 1, second set, index 2
    TUsbBuildError error;
    ASSERT_TRUE(BuildUsbRemoteImage(info, ShippedLibrary(), error)) << error.Text;
    TUsbImagePieces pieces;
    ASSERT_TRUE(SplitUsbImage(info.Image, pieces));
    EXPECT_EQ(pieces.Body[0], 6);
    EXPECT_EQ(pieces.Info[usbinfo::PageCount], 6);
    // The second sets come after all the first sets. With three pages, page 1's second set becomes
    // image page 3 + 1 = 4, the only page that has a key.
    for (int p = 0; p < 6; ++p) EXPECT_EQ(pieces.Info[usbinfo::KeyCounts + size_t(p)], p == 4 ? 1 : 0) << p;
    TCurrCodeInfo out = test::Usb6CodeSet();
    out.PageCount = 3;
    out.DoublePages = true;
    out.PageKeyCount = info.PageKeyCount;
    ASSERT_TRUE(ReadUsbRemoteImage(info.Image, out, ShippedLibrary(), {}));
    EXPECT_EQ(out.KeySlots[1][size_t(k + 2)].ProtocolIndex, libIndex("PID0001"));
    EXPECT_EQ(out.KeySlots[1][size_t(k + 2)].Params[1], 9);
}

TEST(UsbImage, BuildRefusals) {
    struct Case {
        const char* name;
        std::function<void(TCurrCodeInfo&)> edit;
        UsbBuildFault fault;
    };
    // Each case edits a fresh necSet. A refused build must name the expected fault, give non-empty
    // text and leave Image empty.
    const Case cases[] = {
        {"no keys", [](TCurrCodeInfo& i) { i.KeySlots[0][0].ProtocolIndex = -1; }, UsbBuildFault::NoKeys},
        {"bad index", [](TCurrCodeInfo& i) { i.KeySlots[0][0].ProtocolIndex = 100000; },
         UsbBuildFault::BadProtocolIndex},
        {"nine pages",
         [](TCurrCodeInfo& i) {
             i.PageCount = 9;
             // Pages 6 to 8 copy page 0's keys, so the refusal can only come from the count of
             // nine pages.
             for (size_t p = 6; p < 9; ++p) i.KeySlots[p] = i.KeySlots[0];
         },
         UsbBuildFault::TooManyPages},
        {"long text",
         [](TCurrCodeInfo& i) {
             // Eight pages pass the page-count check. The long brand and model texts on every page
             // are what push the image past its format.
             i.PageCount = 8;
             for (size_t p = 6; p < 8; ++p) i.KeySlots[p] = i.KeySlots[1];
             for (size_t p = 0; p < 8; ++p) {
                 i.Brand[p] = "BRANDBRANDBRANDB";
                 i.Model[p] = "MODELMODELMODELM";
             }
         },
         UsbBuildFault::BeyondFormat},
    };
    for (const Case& c : cases) {
        TCurrCodeInfo info = necSet();
        c.edit(info);
        TUsbBuildError error;
        EXPECT_FALSE(BuildUsbRemoteImage(info, ShippedLibrary(), error)) << c.name;
        EXPECT_EQ(error.Fault, c.fault) << c.name;
        EXPECT_FALSE(error.Text.empty()) << c.name;
        EXPECT_TRUE(info.Image.empty()) << c.name;
    }
}

TEST(UsbImage, SizeLimit) {
    struct Case {
        size_t Size;
        bool Macros, Fits;
    } cases[] = {{15617, true, true}, {15618, true, false}, {7921, false, true}, {7922, false, false}};
    for (const Case& c : cases) EXPECT_EQ(UsbImageFits(TSSByteArray(c.Size), c.Macros), c.Fits) << c.Size;
}

// Every shipped protocol, several pages of random values, back through the reader.
TEST(UsbImage, ShippedProtocolsRoundTrip) {
    TMyClientGsList& lib = ShippedLibrary();
    // A fixed seed makes the random parameters, and so any failure, repeatable.
    std::mt19937 rng(20261212);
    int32_t tried = 0;
    std::string refused;
    for (size_t i = 0; i < lib.size(); ++i) {
        std::string pid = lib[i].View->RootRec()->PID.str();
        // Unusable entries and PID0119 are left out of the round trip.
        if (!lib[i].Usable || pid == "PID0119") continue;
        TCurrCodeInfo info = test::Usb6CodeSet();
        std::vector<std::pair<std::pair<int, int>, TKeyParams>> placed;
        for (int page = 0; page < 3; ++page)
            for (int slot = page; slot < 12; slot += 3) {
                TKeyParams p = test::RandomParams(*lib[i].View, rng);
                PutKey(info, lib, page, slot, int32_t(i), p);
                placed.push_back({{page, slot}, p});
            }
        TUsbBuildError error;
        // A refusal is listed and printed rather than failed; only the count check at the end
        // bounds how many may be refused.
        if (!BuildUsbRemoteImage(info, lib, error)) {
            refused += pid + " (" + error.Text + ") ";
            continue;
        }
        ++tried;
        TCurrCodeInfo out;
        EXPECT_TRUE(readBack(info, out)) << pid;
        // Only the first UserParamCount parameters are compared; the rest of Params is not
        // checked.
        size_t n = size_t(UserParamCount(*lib[i].View));
        for (const auto& [where, params] : placed) {
            const TSrcKeyInfo& s = out.KeySlots[size_t(where.first)][size_t(where.second)];
            EXPECT_EQ(s.ProtocolIndex, int32_t(i)) << pid << " page " << where.first << " slot " << where.second;
            for (size_t k = 0; k < n; ++k)
                EXPECT_EQ(s.Params[k], params[k]) << pid << " parameter " << k << " slot " << where.second;
        }
    }
    std::cout << "round trips: " << tried << "; refused: " << refused << "\n";
    // At least 15 protocols must survive the build and read-back.
    EXPECT_GE(tried, 15);
}

TEST(UsbImage, LearnedRawWaveBecomesAGroup) {
    TCurrCodeInfo info = necSet();
    TIR_RawWave w;
    w.Carrier = 38000;
    // Each duration is scaled by ten and the pattern is repeated three times; negative values are
    // the gaps.
    for (int i = 0; i < 3; ++i)
        for (int32_t v : {9000, -4500, 560, -560, 560, -1690, 560, -560, 560, -1690, 560, -1690, 560, -560, 560, -40000})
            w.Durations.push_back(v * 10);
    // RawWaves for page 0 is sized to match the slot count, so that index 3 lines up with key slot
    // 3.
    info.RawWaves[0].assign(info.KeySlots[0].size(), {});
    info.RawWaves[0][3] = w;
    TUsbBuildError error;
    ASSERT_TRUE(BuildUsbRemoteImage(info, ShippedLibrary(), error)) << error.Text;
    TUsbImagePieces pieces;
    ASSERT_TRUE(SplitUsbImage(info.Image, pieces));
    ASSERT_EQ(pieces.Pids.size(), 2u);
    EXPECT_GE(pieces.Pids[1], 5000);
    EXPECT_EQ(FindProtocolIndexIn(ShippedLibrary(), "PID5000"), -1); // the library is not changed
}

// The second set's record of a macro code keeps the step's delay in place of
// its group: both come back, so the image rebuilt from the read is the one built.
TEST(UsbImage, MacroDelaysComeBack) {
    TMyModelRecord m = test::ShippedModel("USB-6 Universal");
    m.DoublePages = true;
    m.PageCount = 2;
    m.Keys[19].KeyType = MacroKeyType; // key code 20
    TCurrCodeInfo info;
    info.ApplyModelFrame(m);
    ASSERT_TRUE(info.HasMacroKeys);
    // k is the size of one key set; slot k+19 is slot 19's twin in the second set.
    int32_t k = info.PageKeyCount;
    // The model must qualify for keeping delays before the test can expect them back; the next
    // test covers which models qualify.
    ASSERT_TRUE(UsbImageKeepsMacroDelays(info, 19));
    info.KeySlots[0][19].IsMacro = true;
    const uint16_t delays[] = {250, 1000};
    for (int32_t p = 0; p < 2; ++p) {
        // Code id -1 with Source 2 makes each page one that carries its own keys, not a factory
        // page.
        info.CodeId[size_t(p)] = -1;
        info.Source[size_t(p)] = 2;
        PutKey(info, ShippedLibrary(), p, 19, libIndex("PID0001"), {1, 2});
        PutKey(info, ShippedLibrary(), p, k + 19, libIndex("PID0001"), {3, 4 + p});
        // The delay is set only on the second-set record; after reading, the first-set key at slot
        // 19 must carry it too.
        info.KeySlots[size_t(p)][size_t(k + 19)].MacroDelay = delays[p];
    }
    TUsbBuildError error;
    ASSERT_TRUE(BuildUsbRemoteImage(info, ShippedLibrary(), error)) << error.Text;
    TCurrCodeInfo out;
    out.ApplyModelFrame(m);
    for (int32_t p = 0; p < 2; ++p) out.CodeId[size_t(p)] = -1;
    ASSERT_TRUE(ReadUsbRemoteImage(info.Image, out, ShippedLibrary(), {}));
    for (int32_t p = 0; p < 2; ++p) {
        EXPECT_EQ(out.KeySlots[size_t(p)][size_t(k + 19)].MacroDelay, delays[p]) << p;
        EXPECT_EQ(out.KeySlots[size_t(p)][19].MacroDelay, delays[p]) << p;
        EXPECT_EQ(out.KeySlots[size_t(p)][19].Params[1], 2) << p;
        EXPECT_EQ(out.KeySlots[size_t(p)][size_t(k + 19)].ProtocolIndex, libIndex("PID0001")) << p;
        EXPECT_EQ(out.KeySlots[size_t(p)][size_t(k + 19)].Params[1], 4 + p) << p;
    }
    EXPECT_TRUE(out.KeySlots[0][19].IsMacro);
    EXPECT_FALSE(out.KeySlots[0][size_t(k + 19)].IsMacro);
    // Building again from what was read must give the same bytes, so the read loses nothing the
    // builder wrote.
    ASSERT_TRUE(BuildUsbRemoteImage(out, ShippedLibrary(), error)) << error.Text;
    EXPECT_EQ(out.Image, info.Image);
}

// Which models' images keep macro delays: a USB-family model of two key sets
// whose macro key is the first on a macro code.
TEST(UsbImage, OnlyASecondKeySetKeepsMacroDelays) {
    struct Case {
        const char* what;
        std::function<void(TMyModelRecord&)> edit;
        bool kept;
    } cases[] = {
        {"two key sets", [](TMyModelRecord&) {}, true},
        {"one key set", [](TMyModelRecord& m) { m.DoublePages = false; }, false},
        {"IR family", [](TMyModelRecord& m) { m.UsbFamily = 0; }, false},
        {"off the macro codes", [](TMyModelRecord& m) { m.Keys[19].KeyCode = 24; }, false},
        {"code taken by an earlier key", [](TMyModelRecord& m) { m.Keys[3].KeyCode = 20; }, false},
        {"not a macro key", [](TMyModelRecord& m) { m.Keys[19].KeyType = 0; }, false},
    };
    // Each case starts from the shipped model with two key sets and key 19 as a macro key, then
    // changes one thing.
    for (const Case& c : cases) {
        TMyModelRecord m = test::ShippedModel("USB-6 Universal");
        m.DoublePages = true;
        m.Keys[19].KeyType = MacroKeyType; // key code 20
        c.edit(m);
        TCurrCodeInfo info;
        info.ApplyModelFrame(m);
        EXPECT_EQ(UsbImageKeepsMacroDelays(info, 19), c.kept) << c.what;
    }
    // The accepted values are multiples of 50 from 50 to 12750. Each rejected value is either
    // outside that range or, like 260, not a multiple of 50.
    for (uint32_t ms : {50u, 250u, 1000u, 12750u}) EXPECT_TRUE(UsbMacroDelayFits(ms)) << ms;
    for (uint32_t ms : {0u, 49u, 260u, 12800u, 65535u}) EXPECT_FALSE(UsbMacroDelayFits(ms)) << ms;
}

// A key of codes 20 to 23 whose wave does not decode leaves page 0's macro mark alone.
TEST(UsbImage, MacroMarkOnlyForDecodedKeys) {
    TMyModelRecord m = test::ShippedModel("USB-6 Universal");
    m.Keys[20].KeyType = MacroKeyType;
    TCurrCodeInfo info;
    info.ApplyModelFrame(m);
    ASSERT_TRUE(info.HasMacroKeys);
    info.CodeId[0] = -1;
    info.Source[0] = 2;
    PutKey(info, ShippedLibrary(), 0, 19, libIndex("PID0001"), {1, 2}); // key code 20
    TUsbBuildError error;
    ASSERT_TRUE(BuildUsbRemoteImage(info, ShippedLibrary(), error)) << error.Text;
    // Read with a library whose PID0001 is another protocol: the wave does not decode.
    TMyClientGsList other;
    TProtocolEntry e;
    test::buildSirc(*e.View, 5, false, "PID0001");
    other.Append(std::move(e));
    TCurrCodeInfo out;
    out.ApplyModelFrame(m);
    out.CodeId[0] = -1;
    // The read fails, and the slot keeps ProtocolIndex -1 and no macro mark rather than being half
    // filled.
    EXPECT_FALSE(ReadUsbRemoteImage(info.Image, out, other, {}));
    EXPECT_FALSE(out.KeySlots[0][19].IsMacro);
    EXPECT_EQ(out.KeySlots[0][19].ProtocolIndex, -1);
    // With the right library the key comes back and carries the mark.
    TCurrCodeInfo good;
    good.ApplyModelFrame(m);
    good.CodeId[0] = -1;
    EXPECT_TRUE(ReadUsbRemoteImage(info.Image, good, ShippedLibrary(), {}));
    EXPECT_TRUE(good.KeySlots[0][19].IsMacro);
}

// The reader compares the key records of every page with the counts the info
// block gives: a record lost or one more than counted is a damaged image, not a
// page with a key fewer or a key that was never there.
TEST(UsbImage, RecordsThatDisagreeWithTheCountsAreRejected) {
    TCurrCodeInfo info = necSet();
    PutKey(info, ShippedLibrary(), 0, 1, libIndex("PID0001"), {0x04, 0x09});
    PutKey(info, ShippedLibrary(), 1, 4, libIndex("PID0001"), {0x05, 0x0A});
    TUsbBuildError error;
    ASSERT_TRUE(BuildUsbRemoteImage(info, ShippedLibrary(), error)) << error.Text;
    TUsbImagePieces pieces;
    ASSERT_TRUE(SplitUsbImage(info.Image, pieces));
    const Bytes body(pieces.Body.begin(), pieces.Body.end());
    // Body byte 0 is the page count, followed by two bytes per page giving, low byte first, where
    // that page's key table starts.
    const size_t table = size_t(body[1] | body[2] << 8); // page 0
    const size_t codes = body[table];
    std::vector<size_t> used, unused; // record positions of page 0's table
    // A table starts with its code count and then has one two-byte record per code; a non-zero
    // record means a key is assigned.
    for (size_t c = 0; c < codes; ++c) (body[table + 1 + 2 * c] | body[table + 2 + 2 * c] ? used : unused).push_back(table + 1 + 2 * c);
    ASSERT_EQ(used.size(), 2u);
    ASSERT_FALSE(unused.empty());
    // Two records are used: slot 0 from necSet and slot 1 added above.
    EXPECT_EQ(CountUsbKeyRecords(body, 0), 2);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> change;
        bool read;
    } cases[] = {
        {"as built", [](Bytes&) {}, true},
        {"a record lost", [&](Bytes& b) { b[used[1]] = b[used[1] + 1] = 0; }, false},
        {"a record more", [&](Bytes& b) { b[unused[0]] = b[used[0]], b[unused[0] + 1] = b[used[0] + 1]; }, false},
    };
    for (const Case& c : cases) {
        Bytes changed = body;
        c.change(changed);
        TCurrCodeInfo out = test::Usb6CodeSet();
        // ParseUsbRemoteImage takes the pieces directly, so only the edited body differs from the
        // built image.
        EXPECT_EQ(ParseUsbRemoteImage(pieces.Pids, changed, pieces.Info, out, ShippedLibrary()), c.read) << c.what;
        if (c.read) {
            EXPECT_EQ(out.KeySlots[0][1].Params[1], 0x09);
            EXPECT_EQ(out.KeySlots[1][4].Params[0], 0x05);
        }
    }
}

TEST(UsbImage, DamagedImagesNeverOverRead) {
    TCurrCodeInfo info = necSet();
    PutKey(info, ShippedLibrary(), 1, 4, libIndex("PID0043"), {3, 12});
    PutKey(info, ShippedLibrary(), 2, 5, libIndex("PID0019"), {3, 12});
    TUsbBuildError error;
    ASSERT_TRUE(BuildUsbRemoteImage(info, ShippedLibrary(), error)) << error.Text;
    TUsbImagePieces pieces;
    ASSERT_TRUE(SplitUsbImage(info.Image, pieces));
    std::mt19937 rng(7);
    // The body is cut every three bytes and the whole image at twice that length. The return
    // values are ignored: the parse only has to finish without reading past its input.
    for (size_t cut = 0; cut < pieces.Body.size(); cut += 3) {
        TCurrCodeInfo out = test::Usb6CodeSet();
        ParseUsbRemoteImage(pieces.Pids, pieces.Body.subspan(0, cut), pieces.Info, out, ShippedLibrary());
        Bytes truncated(info.Image.begin(), info.Image.begin() + ptrdiff_t(std::min(info.Image.size(), cut * 2)));
        ReadUsbRemoteImage(truncated, out, ShippedLibrary(), {});
    }
    for (int round = 0; round < 300; ++round) {
        Bytes body(pieces.Body.begin(), pieces.Body.end());
        // Four random bytes are overwritten in each of 300 rounds; seed 7 keeps the rounds
        // repeatable.
        for (int k = 0; k < 4; ++k) body[rng() % body.size()] = uint8_t(rng());
        TCurrCodeInfo out = test::Usb6CodeSet();
        ParseUsbRemoteImage(pieces.Pids, body, pieces.Info, out, ShippedLibrary());
    }
}

} // namespace
} // namespace irt
