// The protocol block and key data of the IR-family image, byte by byte.

#include <gtest/gtest.h>

#include <functional>

#include "device/IrImageBuilder.h"
#include "device/IrImageReader.h"
#include "protocol/PulseShape.h"
#include "device/IrProtocolBlock.h"
#include "support/SampleProtocols.h"
#include "support/TreeBuilder.h"

using namespace irt;
using namespace irt::test;

namespace {

// Builds the group the encoder takes: one key per value array, numbered from 1, and each array
// must hold at least as many values as the protocol has user parameters. SameFlags[i] is true when
// every key shares value i. When all flags are true, as with a single key, flag 0 is cleared. With
// one NEC key {0x12, 0x34} this puts D in the key data and keeps F in the block; with keys {7, 1}
// and {7, 2}, D stays in the block and F goes to each key.
TAnlsysStru groupFor(const TMyTeeView& view, const std::vector<TInt64Arr>& keys) {
    TAnlsysStru g;
    g.LibIndex = 0;
    g.PID = view.RootRec()->PID.view();
    TTrueParaArray params;
    GetUserParams(view, false, params);
    g.ParamCount = uint8_t(params.size());
    for (const auto& p : params) g.DigitCounts.push_back(p.DigitCount);
    for (const auto& v : keys) g.Keys.push_back({0, int32_t(g.Keys.size() + 1), v, {}});
    g.KeyCount = int32_t(g.Keys.size());
    g.SameFlags.assign(g.ParamCount, true);
    for (size_t i = 0; i < g.ParamCount; ++i)
        for (const auto& k : g.Keys) g.SameFlags[i] = g.SameFlags[i] && k.Values[i] == g.Keys[0].Values[i];
    if (g.ParamCount > 0 && std::all_of(g.SameFlags.begin(), g.SameFlags.end(), [](bool b) { return b; }))
        g.SameFlags[0] = false;
    return g;
}

// Builds block and key data the way the image builder does, on a list of one protocol.
int32_t encode(const TMyTeeView& view, TAnlsysStru& g, uint8_t chip = 0) {
    // The protocol is cloned into a one-entry list, so LibIndex 0 names it and the caller's view
    // is left untouched. The result is 0 on success, otherwise an error code such as
    // IrRefusedProtocol or one of irblock's.
    TMyClientGsList local;
    TProtocolEntry e;
    CloneProtocol(view, *e.View);
    local.Append(std::move(e));
    g.LibIndex = 0;
    return EncodeImageProtocol(IrImageDecoder(), local, g, chip);
}

// Byte 22 holds the code count and the codes start at byte 23, as in the NEC layout below: the
// length byte, five header bytes, sixteen symbol bytes, then the count.
TSSByteArray codesOf(const TSSByteArray& block) {
    return TSSByteArray(block.begin() + 23, block.begin() + 23 + block[22]);
}

TEST(IrTicks, ConversionsAndStoredForm) {
    // Chips 0 and 1 share a tick and chip 5 has its own. The sign of a duration is ignored (-564
    // gives 84, like 564), and 560 and 564 both round to 84. A stored count whose low byte is 0 is
    // raised by one, so 0 becomes 1, 256 becomes 257 and 512 becomes 513, while 255 and 0x3EEE
    // stay as they are.
    const long double t0 = IrTickMicros(0), t5 = IrTickMicros(5);
    EXPECT_EQ(IrTickMicros(1), t0);
    struct Case {
        int64_t us;
        long double tick;
        int64_t ticks;
    };
    const Case cases[] = {{560, t0, 84}, {564, t0, 84}, {1692, t0, 252}, {9024, t0, 1346}, {4512, t0, 673},
                          {2256, t0, 337}, {108000, t0, 16110}, {600, t5, 100}, {-564, t0, 84}, {0, t0, 0},
                          {1716, t0, 256}};
    for (const auto& c : cases) EXPECT_EQ(IrTicks(c.us, c.tick), c.ticks) << c.us;
    const std::pair<uint32_t, uint32_t> stored[] = {{0, 1}, {1, 1}, {255, 255}, {256, 257}, {512, 513}, {0x3EEE, 0x3EEE}};
    for (auto [in, out] : stored) EXPECT_EQ(IrStoredTicks(in), out) << in;
}

TEST(IrTicks, CarrierDivisor) {
    struct Case {
        int32_t carrier;
        uint8_t chip;
        int64_t divisor;
    };
    // With no carrier the divisor is 0 on every chip. For a given carrier the divisor depends on
    // the chip: at 38000 it is 46 on chip 0 and 93 on chip 1.
    const Case cases[] = {{38000, 0, 46}, {36000, 0, 49}, {0, 0, 0}, {0, 5, 0}, {38000, 1, 93}, {40000, 3, 88},
                          {38000, 5, 4062}};
    for (const auto& c : cases) EXPECT_EQ(IrCarrierDivisor(c.carrier, c.chip), c.divisor) << c.carrier << "/" << int(c.chip);
}

TEST(IrProtocolBlock, NecBlockByteByByte) {
    TMyTeeView nec;
    buildNec(nec);
    TAnlsysStru g = groupFor(nec, {{0x12, 0x34}});
    ASSERT_EQ(encode(nec, g), 0);
    const TSSByteArray expected = {
        48, 0x20, 46, 7, 8, 6,                          // length, flags, divisor, repeat start+1, repeat end, frame 1
        84, 0, 84, 0, 0, 0, 0, 0, 84, 0, 252, 0, 0, 0, 0, 0, // symbols 0 and 1
        8,                                              // code count
        0x00, 0x87, 0x87, 0x97, 0x97, 0x41, 0x02, 0x41, // leader, D, ~D, F, ~F (stored), end fill, ditto
        0x42, 0x05, 0xA1, 0x02, 0x00,                   // pair 0: 9024, -4512
        84, 0, 0xEE, 0x3E, 0x00,                        // pair 1: 564, fill to 108000
        0x42, 0x05, 0x51, 0x01, 0x00,                   // pair 2: 9024, -2256
        0x34, 0xCB,                                     // value area: F, ~F
    };
    EXPECT_EQ(g.Block, expected);
    EXPECT_EQ(g.Keys[0].KeyData, (TSSByteArray{0x12, 0xED}));
    // The reader's count of key-data bytes: the two 0x87 codes, none when the
    // codes or their count are cut off.
    const std::span<const uint8_t> block = std::span<const uint8_t>(g.Block).subspan(1);
    EXPECT_EQ(IrBlockKeyDataBytes(block), g.Keys[0].KeyData.size());
    EXPECT_EQ(IrBlockKeyDataBytes(block.first(30)), 2u);
    EXPECT_EQ(IrBlockKeyDataBytes(block.first(29)), 0u);
    EXPECT_EQ(IrBlockKeyDataBytes(block.first(21)), 0u);
}

TEST(IrProtocolBlock, ValuesSharedByAllKeysGoToTheBlock) {
    TMyTeeView nec;
    buildNec(nec);
    // The keys differ only in F: D is stored once, F in each key.
    TAnlsysStru g = groupFor(nec, {{7, 1}, {7, 2}});
    ASSERT_EQ(encode(nec, g), 0);
    // Compared with the single NEC key, D's and F's codes trade places. The value area now holds D
    // and its inverse, 7 and 0xF8, and each key carries F and its inverse.
    EXPECT_EQ(codesOf(g.Block), (TSSByteArray{0x00, 0x97, 0x97, 0x87, 0x87, 0x41, 0x02, 0x41}));
    EXPECT_EQ(TSSByteArray(g.Block.end() - 2, g.Block.end()), (TSSByteArray{7, 0xF8}));
    EXPECT_EQ(g.Keys[0].KeyData, (TSSByteArray{1, 0xFE}));
    EXPECT_EQ(g.Keys[1].KeyData, (TSSByteArray{2, 0xFD}));
}

TEST(IrProtocolBlock, TwelveDigitElementTakesTwoCodes) {
    TMyTeeView v;
    setRoot(v, "PID0901", "Twelve", 38000, 500, {"1,-1", "1,-3"}, 1);
    auto* f = addFrame(v, 0, "Data", 100000, true);
    lit(v, f, 0, "4000,-4000");
    par(v, f, 1, "A", 12);
    par(v, f, 2, "B", 12);
    lit(v, f, 3, "500,-x");
    // A is the same in both keys and goes to the block; B differs and goes to the key data. A
    // twelve-digit value takes two codes and two bytes, low byte first: 0xABC is stored as 0xBC,
    // 0x0A, and B = 2 as 0x02, 0x00.
    TAnlsysStru g = groupFor(v, {{0xABC, 1}, {0xABC, 2}});
    ASSERT_EQ(encode(v, g), 0);
    EXPECT_EQ(codesOf(g.Block), (TSSByteArray{0x00, 0x97, 0x93, 0x87, 0x83, 0x41}));
    EXPECT_EQ(TSSByteArray(g.Block.end() - 2, g.Block.end()), (TSSByteArray{0xBC, 0x0A}));
    EXPECT_EQ(g.Keys[1].KeyData, (TSSByteArray{0x02, 0x00}));
}

TEST(IrProtocolBlock, SpaceFirstSymbolsAreFlipped) {
    TMyTeeView v;
    // Symbol 0 opens with a space. After encoding, the low nibble of the flags byte is 1, and the
    // single key D = 0x0F appears in the key data as 0xF0.
    setRoot(v, "PID0902", "Flip", 36000, 889, {"-1,1", "1,-1"}, 1);
    auto* f = addFrame(v, 0, "Data", 114000, true);
    par(v, f, 0, "D", 8);
    lit(v, f, 1, "-x");
    TAnlsysStru g = groupFor(v, {{0x0F}});
    ASSERT_EQ(encode(v, g), 0);
    EXPECT_EQ(g.Block[1] & 0x0F, 0x1); // symbols start with a space
    // Symbol 1 is stored first; the values are sent inverted.
    EXPECT_EQ(g.Block[6], 133);
    EXPECT_EQ(g.Keys[0].KeyData, (TSSByteArray{0xF0}));
}

TEST(IrProtocolBlock, TickLowByteOfZeroIsStoredAsOne) {
    TMyTeeView v;
    // A unit of 1716 is 256 ticks (see IrTicks). Symbol 0's mark at byte 6 is therefore stored as
    // 257, bytes 0x01 0x01. Symbol 1's space of two units, 512 ticks, is stored at byte 16 as 513,
    // bytes 0x01 0x02. Each symbol takes eight bytes from byte 6, two per value, low byte first.
    setRoot(v, "PID0903", "Ticks", 38000, 1716, {"1,-1", "1,-2"}, 1);
    auto* f = addFrame(v, 0, "Data", 200000, false);
    par(v, f, 0, "D", 8);
    lit(v, f, 1, "1716,-x");
    TAnlsysStru g = groupFor(v, {{1}});
    ASSERT_EQ(encode(v, g), 0);
    EXPECT_EQ(g.Block[6], 0x01); // 256 ticks: low byte 0 becomes 1
    EXPECT_EQ(g.Block[7], 0x01);
    EXPECT_EQ(g.Block[16], 0x01); // 512 ticks
    EXPECT_EQ(g.Block[17], 0x02);
}

TEST(IrProtocolBlock, FlagsOfSpecialProtocols) {
    TMyTeeView nokia;
    // A four-symbol protocol under PID6667 gets the flags byte 0x19.
    setRoot(nokia, "PID6667", "Nokia32", 36000, 1, {"167,-278", "167,-444", "167,-611", "167,-778"}, 0);
    auto* f = addFrame(nokia, 0, "Data", 100000, true);
    lit(nokia, f, 0, "417,-278");
    par(nokia, f, 1, "D", 4);
    lit(nokia, f, 2, "167,-x");
    TAnlsysStru g = groupFor(nokia, {{0x5A}});
    ASSERT_EQ(encode(nokia, g), 0);
    EXPECT_EQ(g.Block[1], 0x19); // every frame repeats, then "1001"

    TMyTeeView refused;
    // PID0119 is refused on its PID alone: the same NEC shape encodes without error under the
    // default PID.
    buildNec(refused, "PID0119");
    TAnlsysStru r = groupFor(refused, {{1, 2}});
    EXPECT_EQ(encode(refused, r), IrRefusedProtocol);
}

TEST(IrProtocolBlock, ProtocolsWithoutCarrierAreRescaled) {
    TMyTeeView v;
    // A protocol without carrier: marks of 100 and 300 both become 13 and each space shown grows
    // by 78, under a carrier of 33623 and a unit of 1. The frame-filling -x stays as it is.
    setRoot(v, "PID0904", "Flash", 0, 100, {"1,-2", "1,-5"}, 1);
    auto* f = addFrame(v, 0, "Data", 50000, false);
    lit(v, f, 0, "300,-700,300,-x");
    par(v, f, 1, "D", 4);
    ASSERT_TRUE(RescaleWithoutCarrier(v));
    const TProtocolRootRec& root = *v.RootRec();
    EXPECT_EQ(root.Carrier, 33623);
    EXPECT_EQ(root.TimeUnit, 1);
    EXPECT_EQ(root.Symbols[0], std::string_view("13,-278"));
    EXPECT_EQ(root.Symbols[1], std::string_view("13,-578"));
    EXPECT_EQ(v.Frame(0)->GetChild(0)->ElementRec()->Durations, std::string_view("13,-778,13,-x"));

    // The same protocol, not rescaled. Encoding must still give it the divisor of the rescaled
    // carrier, while the library's view keeps carrier 0.
    TMyTeeView lib;
    setRoot(lib, "PID0904", "Flash", 0, 100, {"1,-2", "1,-5"}, 1);
    auto* lf = addFrame(lib, 0, "Data", 50000, false);
    lit(lib, lf, 0, "300,-700,300,-x");
    par(lib, lf, 1, "D", 4);
    TAnlsysStru g = groupFor(lib, {{3}});
    ASSERT_EQ(encode(lib, g), 0);
    EXPECT_EQ(g.Block[2], IrCarrierDivisor(33623, 0));
    EXPECT_EQ(lib.RootRec()->Carrier, 0) << "the library's protocol is not changed";
}

// Symbol 3 alone (symbol 2 empty): the ones of a binary value alternate between
// symbols 3 and 1 by their running digit position. Sent most significant digit
// first, the stored form holds the first sent binary digit lowest.
TEST(IrProtocolBlock, AlternatingOnesSentMostSignificantFirst) {
    TMyTeeView v;
    buildAlternating(v);
    // Both keys share D = 0x35, so D goes to the block's value area and F to each key.
    TAnlsysStru g = groupFor(v, {{0x35, 0x9C}, {0x35, 0x1B}});
    ASSERT_EQ(encode(v, g), 0);
    EXPECT_EQ(g.Block[1] & 0x0F, 0x5); // four symbols: symbol 3 took the empty place 2
    EXPECT_EQ(codesOf(g.Block), (TSSByteArray{0x00, 0x93, 0x93, 0x83, 0x83, 0x41}));
    // D = 0x35 sent 00110101: ones at positions 2, 3, 5, 7 -> base-four 3, 1, 1, 1.
    EXPECT_EQ(TSSByteArray(g.Block.end() - 2, g.Block.end()), (TSSByteArray{0x70, 0x44}));
    // F starts at digit position 8. 0x9C sent 10011100: ones at 0, 3, 4, 5 -> 3, 1, 3, 1.
    EXPECT_EQ(g.Keys[0].KeyData, (TSSByteArray{0x43, 0x07}));
    // 0x1B sent 00011011: ones at 3, 4, 6, 7 -> 1, 3, 3, 1.
    EXPECT_EQ(g.Keys[1].KeyData, (TSSByteArray{0x40, 0x73}));
}

// Fields that would overflow their width make the build fail instead of cutting.
TEST(IrProtocolBlock, OverflowingFieldsAreRefused) {
    // Each case builds one frame holding parameter D with c.digits digits, followed by c.literals
    // literal elements. When a literal is given, every element repeats it. When none is given,
    // each element gets its own space (-1000, -1010, ...), so 65 elements need 65 pairs and 50
    // make the block too long. 260 copies of one literal are expected to fail on the code count
    // instead.
    struct Case {
        const char* what;
        int32_t carrier;
        uint16_t unit;
        int literals;
        const char* literal;
        int digits;
        int32_t expected;
        const char* symbol1 = "1,-3";
    };
    const Case cases[] = {
        {"mark beyond 16-bit ticks", 38000, 500, 1, "500000,-1000", 8, irblock::TickOverflow},
        {"space beyond 20 bits", 38000, 500, 1, "500,-2000000", 8, irblock::TickOverflow},
        {"symbol beyond 16-bit ticks", 38000, 60000, 1, "500,-1000", 8, irblock::TickOverflow, "1,-8"},
        {"value wider than 32 bits", 38000, 500, 1, "500,-1000", 40, irblock::ValueTooWide},
        {"carrier divisor beyond a byte", 5000, 500, 1, "500,-1000", 8, irblock::BadCarrier},
        {"more than 64 pairs", 38000, 500, 65, nullptr, 8, irblock::TooManyPairs},
        {"longer than 255 bytes", 38000, 500, 50, nullptr, 8, irblock::TooLong},
        {"more than 255 codes", 38000, 500, 260, "500,-1000", 8, irblock::TooManyCodes},
        {"symbol of six values", 38000, 500, 1, "500,-1000", 8, irblock::SymbolTooLong, "1,-1,1,-1,1,-3"},
        {"symbol of five values", 38000, 500, 1, "500,-1000", 8, irblock::SymbolTooLong, "1,-1,1,-1,1"},
    };
    for (const auto& c : cases) {
        TMyTeeView v;
        setRoot(v, "PID0905", "Wide", c.carrier, c.unit, {"1,-1", c.symbol1}, 1);
        auto* f = addFrame(v, 0, "Data", 100000, false);
        par(v, f, 0, "D", c.digits);
        std::vector<std::string> texts;
        for (int i = 0; i < c.literals; ++i)
            texts.push_back(c.literal ? c.literal : "500,-" + std::to_string(1000 + 10 * i));
        for (int i = 0; i < c.literals; ++i) lit(v, f, 1 + i, texts[size_t(i)].c_str());
        TAnlsysStru g = groupFor(v, {{1}});
        EXPECT_EQ(encode(v, g), c.expected) << c.what;
        // Every error code must have a message.
        EXPECT_FALSE(IrBlockErrorText(c.expected).empty());
    }
}

// Shapes where a value might be looked for in the block but written to the key
// data, or the other way round. Each key, played from the block and its key data
// as the remote plays it, must send what the engine sends for that key.
void buildCopyOfCheck(TMyTeeView& v, bool inverse) {
    setRoot(v, "PID0901", "CopyOfCheck", 38000, 564, {"1,-1", "1,-3"}, 1);
    auto* f = addFrame(v, 0, "Data", 108000, false);
    lit(v, f, 0, "9024,-4512");
    par(v, f, 1, "D", 8);
    par(v, f, 2, "F", 8);
    // Element 3 is a check value that depends on both parameters, and element 4 copies or inverts
    // it. The check value has to be found in the same place whether the remote reads it from the
    // block or from the key data.
    chk(v, f, 3, 8, "(1: + 2:) AND 255");
    if (inverse) inv(v, f, 4, 8, 3);
    else cpy(v, f, 4, 8, 3);
    lit(v, f, 5, "564,-x");
}

// Element 2 copies element 4, a constant 0x5A that comes after it in the frame.
void buildCopyOfLaterConstant(TMyTeeView& v) {
    setRoot(v, "PID0902", "LaterConstant", 38000, 564, {"1,-1", "1,-3"}, 1);
    auto* f = addFrame(v, 0, "Data", 108000, false);
    lit(v, f, 0, "9024,-4512");
    par(v, f, 1, "D", 8);
    cpy(v, f, 2, 8, 4);
    par(v, f, 3, "F", 8);
    fix(v, f, 4, 8, 0x5A);
    lit(v, f, 5, "564,-x");
}

// Frame 1 repeats frame 0, and frame B after it holds parameter F, so F is reached only past a
// same-as frame.
void buildParamsAfterSameAsFrame(TMyTeeView& v) {
    setRoot(v, "PID0903", "SameAsFrame", 38000, 564, {"1,-1", "1,-3"}, 1);
    auto* a = addFrame(v, 0, "A", 108000, false);
    lit(v, a, 0, "9024,-4512");
    par(v, a, 1, "D", 8);
    lit(v, a, 2, "564,-x");
    TProtocolFrameRec again;
    again.Id = 1;
    again.Name = "Again";
    again.Period = 108000;
    again.SameAsFrame = 0;
    again.NoLastDigitAlt = 1;
    v.AddFrame(again);
    auto* b = addFrame(v, 2, "B", 108000, false);
    lit(v, b, 3, "4512,-4512");
    par(v, b, 4, "F", 8);
    lit(v, b, 5, "564,-x");
}

// Returns an empty string when every key plays as the engine sends it. Otherwise it returns the
// refusal, or each key's first fault. Each key's record is group 0 followed by its key data. The
// wave rebuilt from that record and the block without its length byte is merged from its first
// mark. It is then compared with what the decoder encodes for the same values on a clone of the
// protocol.
std::string playedAgainstSent(const TMyTeeView& view, const std::vector<TInt64Arr>& keys) {
    TAnlsysStru g = groupFor(view, keys);
    const int32_t r = encode(view, g);
    if (r != 0) return "refused: " + IrBlockErrorText(r);
    std::string faults;
    for (size_t k = 0; k < keys.size(); ++k) {
        const TSSByteArray& data = g.Keys[k].KeyData;
        TSSByteArray record(1 + data.size(), 0); // group 0, then the key data
        std::copy(data.begin(), data.end(), record.begin() + 1);
        double tol = 0.1;
        const UserStrArray wave =
            RebuildIrKeyWave(std::span<const uint8_t>(g.Block).subspan(1), record, &view, 0, tol);
        UserStrArray played;
        MergePulsesFromMark(wave, int32_t(wave.size()), played);
        TMyTeeView copy;
        CloneProtocol(view, copy);
        TIRDecoding& d = IrImageDecoder();
        // IrImageDecoder returns a shared decoder. It is pointed at the local copy for one encode
        // with one repeat, and detached before the copy goes out of scope.
        d.SetProtocol(&copy);
        d.RepeatCount = 1;
        d.SetParams(keys[k]);
        if (d.Encode() != TIRDecoding::EncodeResult::Ok) return "not encoded";
        const UserStrArray sent = d.Output();
        d.SetProtocol(nullptr);
        // The last space fills the frame: the remote times it its own way.
        if (played.size() + 1 < sent.size() || played.size() > sent.size()) {
            faults += " key " + std::to_string(k) + ": " + std::to_string(played.size()) + " durations, not " +
                      std::to_string(sent.size()) + ";";
            continue;
        }
        for (size_t i = 0; i + 1 < sent.size(); ++i) {
            // Played durations are multiplied by 10 to match the engine's units. The tolerance is
            // 2 % plus 100, so a wanted 45120 allows 902 + 100 = 1002. The loop bound leaves out
            // the last sent duration.
            const int64_t want = sent[i], got = int64_t(played[i]) * 10;
            if (std::llabs(got - want) > std::llabs(want) / 50 + 100) {
                faults += " key " + std::to_string(k) + " duration " + std::to_string(i) + ": " + std::to_string(got) +
                          " for " + std::to_string(want) + ";";
                break;
            }
        }
    }
    return faults;
}

// Each shape is played twice: once with the second value held in the block, and once with both
// values in each key's data.
TEST(IrProtocolBlock, BlockAndKeyDataAgreeWhereEveryValueLives) {
    struct Case {
        const char* what;
        std::function<void(TMyTeeView&)> build;
    };
    const Case cases[] = {
        {"NEC2 (for comparison)", [](TMyTeeView& v) { buildNec2(v); }},
        {"copy of a check element", [](TMyTeeView& v) { buildCopyOfCheck(v, false); }},
        {"inverse of a check element", [](TMyTeeView& v) { buildCopyOfCheck(v, true); }},
        {"copy of a constant defined later", buildCopyOfLaterConstant},
        {"parameters after a same-as frame", buildParamsAfterSameAsFrame},
    };
    const std::vector<std::vector<TInt64Arr>> keySets = {
        {{0x12, 0x34}, {0x13, 0x34}, {0x14, 0x34}}, // the second value the same for all keys
        {{0x12, 0x34}, {0x12, 0x35}, {0xA0, 0x07}}, // both differ
    };
    for (const auto& c : cases)
        for (const auto& keys : keySets) {
            TMyTeeView v;
            c.build(v);
            EXPECT_EQ(playedAgainstSent(v, keys), "") << c.what;
        }
}

} // namespace

