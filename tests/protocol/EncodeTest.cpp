#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "protocol/DurationText.h"
#include "protocol/IRDecoding.h"
#include "protocol/PartNames.h"
#include "protocol/ProtocolLibrary.h"
#include "support/SampleProtocols.h"

using namespace irt;
using namespace irt::test;

namespace {

// Independent rendering of pulse-distance bits: mark, then a short or long space.
std::string distanceBits(uint64_t v, int n, bool lsbFirst, int mark, int zero, int one) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        int bit = lsbFirst ? int((v >> i) & 1) : int((v >> (n - 1 - i)) & 1);
        s += " +" + std::to_string(mark) + " -" + std::to_string(bit ? one : zero);
    }
    return s;
}

std::string encodeText(TIRDecoding& d, TMyTeeView& v, const TInt64Arr& values, uint8_t repeat = 1) {
    d.SetProtocol(&v);
    d.SetParams(values);
    d.RepeatCount = repeat;
    EXPECT_EQ(d.Encode(), TIRDecoding::EncodeResult::Ok);
    return pulseText(d.Pulses, d.PulseCount);
}

} // namespace

TEST(Encode, NecWithDittoRepeat) {
    TMyTeeView v;
    buildNec(v);
    TIRDecoding d;
    const uint64_t D = 0x04, F = 0x08;
    std::string bits = distanceBits(D, 8, true, 564, 564, 1692) + distanceBits(~D & 0xFF, 8, true, 564, 564, 1692) +
                       distanceBits(F, 8, true, 564, 564, 1692) + distanceBits(~F & 0xFF, 8, true, 564, 564, 1692);
    int32_t frameSum = 9024 + 4512 + 32 * 564 + 16 * 564 + 16 * 1692 + 564; // 4 bytes, 16 ones
    std::string expect = "+9024 -4512" + bits + " +564 -" + std::to_string(108000 - frameSum) +
                         " +9024 -2256 +564 -" + std::to_string(108000 - 9024 - 2256 - 564);
    EXPECT_EQ(encodeText(d, v, {int64_t(D), int64_t(F)}), expect);
    EXPECT_EQ(v.Frame(0)->FrameRec()->Duration, 108000);
    EXPECT_EQ(v.Frame(1)->FrameRec()->Duration, 108000);
    EXPECT_EQ(d.FramePulseCount(), 2 + 64 + 2 + 4);

    // Two dittos, and none at all with repeat count 0 (frames once each).
    std::string two = encodeText(d, v, {int64_t(D), int64_t(F)}, 2);
    EXPECT_EQ(two.size(), expect.size() + std::string(" +9024 -2256 +564 -96156").size());
    EXPECT_EQ(d.SymbolCount, 2);
    EXPECT_EQ(d.BitsPerSymbol, 1);
    EXPECT_EQ(d.ModulationClass, 2);
}

TEST(Encode, SegmentsLabelFramesElementsAndDigits) {
    TMyTeeView v;
    buildNec(v);
    TIRDecoding d;
    encodeText(d, v, {0x04, 0x08});
    // Frame segment last, after its element and digit segments.
    std::vector<TWaveSpitItem> frames, invs;
    for (int32_t i = 0; i < d.SegmentCount; ++i) {
        const auto& s = d.Segments[size_t(i)];
        if (s.Kind == TWaveSpitItem::KindFrame) frames.push_back(s);
        if (s.Kind == TWaveSpitItem::KindElement && s.Number == 2) invs.push_back(s);
    }
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].Name, "Data");
    EXPECT_EQ(frames[0].FirstIndex, 0);
    EXPECT_EQ(frames[0].LastIndex, 67);
    EXPECT_EQ(frames[1].Number, 1);
    ASSERT_EQ(invs.size(), 1u);
    EXPECT_EQ(invs[0].Name, "D@\xB7\xB4\xC2\xEB"); // inverse label
    EXPECT_EQ(invs[0].Value, 0xFB);
    EXPECT_EQ(invs[0].BitCount, 1);
    EXPECT_EQ(invs[0].LastIndex - invs[0].FirstIndex + 1, 16);
    // LSB first: the first digit emitted is D0.
    const auto& firstDigit = d.Segments[1];
    EXPECT_EQ(firstDigit.Kind, TWaveSpitItem::KindDigit);
    EXPECT_EQ(firstDigit.Name, "D0");
}

TEST(Encode, SonySirc12WidthCodedMarks) {
    TMyTeeView v;
    buildSirc(v);
    TIRDecoding d;
    const int F = 0x15, D = 1; // power on a TV
    std::string expect = "+2400 -600";
    int sum = 3000;
    for (int i = 0; i < 12; ++i) {
        int bit = i < 7 ? (F >> i) & 1 : (D >> (i - 7)) & 1;
        expect += bit ? " +1200 -600" : " +600 -600";
        sum += bit ? 1800 : 1200;
    }
    expect += " -" + std::to_string(45000 - sum);
    EXPECT_EQ(encodeText(d, v, {F, D}), expect);
    EXPECT_EQ(d.ModulationClass, 2);
    // The trailing fill merges with the last bit's space.
    EXPECT_EQ(d.FramePulseCount(), 2 + 24);
}

TEST(Encode, Rc5BiPhaseMostSignificantFirst) {
    TMyTeeView v;
    buildRc5(v);
    TIRDecoding d;
    // Bits S1 S2 T D4..D0 F5..F0 with D 0 and F 12 (volume up).
    std::string bits = "11" "0" "00000" "001100";
    std::string expect;
    int sum = 0;
    for (char b : bits) {
        expect += b == '1' ? " -889 +889" : " +889 -889";
        sum += 1778;
    }
    expect += " -" + std::to_string(113778 - sum);
    EXPECT_EQ(encodeText(d, v, {0, 12}), expect.substr(1));
    // The toggle is a parameter only on request.
    d.SetParams({1, 0, 12}, true);
    d.RepeatCount = 1;
    ASSERT_EQ(d.Encode(), TIRDecoding::EncodeResult::Ok);
    EXPECT_EQ(pulseText(d.Pulses, 6), "-889 +889 -889 +889 -889 +889");
}

TEST(Encode, KaseikyoCheckElements) {
    TMyTeeView v;
    buildKaseikyo(v);
    TIRDecoding d;
    // Panasonic V 0x2002, G1 8, G2 0, F 0x3D0, ID 0: bytes on air 02 20 80 00 3D BD.
    std::string expect = "+3456 -1728";
    for (uint64_t byte : {0x02, 0x20, 0x80, 0x00, 0x3D, 0xBD}) expect += distanceBits(byte, 8, true, 432, 432, 1296);
    expect += " +432 -74736";
    EXPECT_EQ(encodeText(d, v, {0x2002, 8, 0, 0x3D0, 0}), expect);
    EXPECT_EQ(v.Frame(0)->GetChild(2)->ElementRec()->Value, 0);
    EXPECT_EQ(v.Frame(0)->GetChild(8)->ElementRec()->Value, 0xB);
}

TEST(Encode, FillUpToThePeriod) {
    TMyTeeView v;
    setRoot(v, "PID0900", "Fill", 38000, 100, {"1,-1", "1,-3"}, 1);
    auto* f = addFrame(v, 0, "F", 108000, false);
    lit(v, f, 0, "9000");
    lit(v, f, 1, "x");
    TIRDecoding d;
    EXPECT_EQ(encodeText(d, v, {}), "+9000 +99000");
    EXPECT_EQ(d.Pulses[1], 990000);
    EXPECT_EQ(d.FramePulseCount(), -1); // ends with a mark
    f->FrameRec()->Period = 5000;       // frame already past its period
    EXPECT_EQ(encodeText(d, v, {}), "+9000 0");
}

TEST(Encode, InverseFrameFlipsEverything) {
    TMyTeeView v;
    setRoot(v, "PID0901", "Inv", 38000, 100, {"1,-2", "1,-4"}, 0);
    auto* a = addFrame(v, 0, "A", 0, false);
    lit(v, a, 0, "500,-500");
    par(v, a, 1, "D", 2);
    auto* b = addFrame(v, 1, "B", 0, false);
    b->FrameRec()->InverseOfFrame = 0;
    TIRDecoding d;
    // D = 2 ("10"): inverted "01"; the literal swaps mark and space; symbols keep their signs.
    EXPECT_EQ(encodeText(d, v, {2}), "+500 -500 +100 -400 +100 -200 -500 +500 +100 -200 +100 -400");
    std::string label;
    for (int32_t i = 0; i < d.SegmentCount; ++i)
        if (d.Segments[size_t(i)].Kind == 0 && d.Segments[size_t(i)].Number == 1) label = d.Segments[size_t(i)].Name;
    EXPECT_EQ(label, "B-\xB7\xB4\xC2\xEB\xD6\xA1");
    EXPECT_EQ(b->FrameRec()->Duration, 1800);
}

TEST(Encode, DigitRangeOrderAndLabels) {
    TMyTeeView v;
    setRoot(v, "PID0902", "Range", 38000, 100, {"1,-1", "1,-3"}, 0);
    auto* f = addFrame(v, 0, "F", 0, false);
    par(v, f, 0, "V", 16);
    auto* c = cpy(v, f, 1, 16, 0);
    c->ElementRec()->DigitRange = "0-7";
    TIRDecoding d;
    encodeText(d, v, {0xAB5A});
    std::vector<std::string> names;
    for (int32_t i = 0; i < d.SegmentCount; ++i) {
        const auto& s = d.Segments[size_t(i)];
        if (s.Kind == TWaveSpitItem::KindDigit && s.FirstIndex >= 32) names.push_back(s.Name);
        if (s.Kind == TWaveSpitItem::KindElement && s.Number == 1) {
            EXPECT_EQ(s.Value, 0x5A);
            EXPECT_EQ(s.Name, "V@\xCD\xAC\xC2\xEB"); // the source's name, marked as a copy
        }
    }
    ASSERT_EQ(names.size(), 8u);
    EXPECT_EQ(names.front(), "D7");
    EXPECT_EQ(names.back(), "D0");
    EXPECT_EQ(pulseText(d.Pulses, d.PulseCount).substr(pulseText(d.Pulses, 32).size() + 1), "+100 -100 +100 -300 +100 -100 +100 -300 +100 -300 +100 -100 +100 -300 +100 -100");
}

TEST(Encode, SymbolThreeAlternatesOnesAcrossElements) {
    TMyTeeView v;
    setRoot(v, "PID0903", "Alt", 38000, 100, {"1,-1", "1,-3", "", "1,-5"}, 0);
    auto* f = addFrame(v, 0, "F", 0, false);
    par(v, f, 0, "A", 3);
    par(v, f, 1, "B", 2);
    TIRDecoding d;
    // A = 111 at positions 0,1,2 -> odd,even,odd sums; B = 11 continues with count 3.
    EXPECT_EQ(encodeText(d, v, {7, 3}), "+100 -500 +100 -300 +100 -500 +100 -300 +100 -500");
}

TEST(Encode, LastDigitAlternativeOnlyOnTheFramesLastDigit) {
    TMyTeeView v;
    setRoot(v, "PID0904", "Last", 38000, 100, {"1,-1", "1,-3"}, 0);
    auto* f = addFrame(v, 0, "F", 0, false);
    f->FrameRec()->NoLastDigitAlt = 0;
    f->FrameRec()->LastDigit0 = "1,-9";
    f->FrameRec()->LastDigit1 = "2,-9";
    par(v, f, 0, "A", 2);
    par(v, f, 1, "B", 2);
    TIRDecoding d;
    EXPECT_EQ(encodeText(d, v, {1, 1}), "+100 -100 +100 -300 +100 -100 +200 -900");
    EXPECT_EQ(encodeText(d, v, {1, 2}), "+100 -100 +100 -300 +100 -300 +100 -900");
    f->FrameRec()->NoLastDigitAlt = 1;
    EXPECT_EQ(encodeText(d, v, {1, 2}), "+100 -100 +100 -300 +100 -300 +100 -100");
}

TEST(Encode, ThreeSymbolsUseBaseFourEmitterWithBaseTwoDigitsAndSafeInversion) {
    TMyTeeView v;
    setRoot(v, "PID0905", "Three", 38000, 100, {"1,-1", "1,-3", "1,-5"}, 0);
    auto* f = addFrame(v, 0, "F", 0, false);
    par(v, f, 0, "A", 2);
    inv(v, f, 1, 2, 0);
    TIRDecoding d;
    EXPECT_EQ(encodeText(d, v, {2}), "+100 -300 +100 -100 +100 -100 +100 -300");
    EXPECT_EQ(d.SymbolCount, 2);
    EXPECT_EQ(d.BitsPerSymbol, 1);
    EXPECT_EQ(d.EmitterKind(), TIRDecoding::DigitEmitter::BaseFour);
}

TEST(Encode, QuaternaryAndRadixEmitters) {
    TMyTeeView v;
    setRoot(v, "PID6667", "Nokia32", 36000, 1, {"167,-278", "167,-444", "167,-611", "167,-778"}, 0);
    auto* f = addFrame(v, 0, "F", 0, false);
    par(v, f, 0, "D", 2);
    inv(v, f, 1, 2, 0);
    TIRDecoding d;
    EXPECT_EQ(encodeText(d, v, {0x6}), "+167 -444 +167 -611 +167 -611 +167 -444"); // 12 in base 4, then 21
    EXPECT_EQ(d.BitsPerSymbol, 2);
    EXPECT_EQ(d.Segments[2].Value, 6);
    EXPECT_EQ(d.Segments[2].BitCount, 2);

    TMyTeeView h;
    setRoot(h, "PID0906", "Hex", 38000, 10, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16"}, 1);
    auto* g = addFrame(h, 0, "F", 0, false);
    par(h, g, 0, "D", 2);
    EXPECT_EQ(encodeText(d, h, {0xA3}), "+40 +110"); // least significant digit first
    EXPECT_EQ(d.BitsPerSymbol, 4);
    EXPECT_EQ(d.Segments[d.SegmentCount - 2].Value, 0xA3);
}

TEST(Encode, AlternativeLiteralsAndAltIndexReset) {
    TMyTeeView v;
    setRoot(v, "PID0047", "RC6", 36000, 444, {"-1,1", "1,-1"}, 0);
    auto* f = addFrame(v, 0, "F", 0, true);
    lit(v, f, 0, "888,-888|-888,888");
    TIRDecoding d;
    EXPECT_EQ(encodeText(d, v, {}), "+888 -888");
    d.AltIndex = 1;
    d.RepeatCount = 1;
    d.Encode();
    EXPECT_EQ(pulseText(d.Pulses, d.PulseCount), "-888 +888");
    d.AltIndex = 5; // out of range: back to the first
    d.Encode();
    EXPECT_EQ(pulseText(d.Pulses, d.PulseCount), "+888 -888");
    EXPECT_EQ(d.AltIndex, 0);
    d.AltIndex = 1;
    d.SetProtocol(&v); // a new protocol starts with the first alternative
    EXPECT_EQ(d.AltIndex, 0);
}

TEST(Encode, FailuresAreVisible) {
    TMyTeeView v;
    setRoot(v, "PID0907", "Bad", 38000, 100, {"1,-1", "1,-3"}, 0);
    auto* f = addFrame(v, 0, "F", 0, false);
    par(v, f, 0, "A", 8);
    auto* c = chk(v, f, 1, 8, "0: / 0");
    TIRDecoding d;
    d.SetProtocol(&v);
    d.SetParams({5});
    d.RepeatCount = 1;
    struct {
        const char* expr;
        TIRDecoding::EncodeResult result;
    } exprs[] = {
        {"0: + 1", TIRDecoding::EncodeResult::Ok},
        {"0:7 + 0:0", TIRDecoding::EncodeResult::Ok},
        {"0:8", TIRDecoding::EncodeResult::BadCheckExpression},  // digit beyond the width
        {"9: + 1", TIRDecoding::EncodeResult::BadCheckExpression}, // no such element
        {"0: MOD 0", TIRDecoding::EncodeResult::BadCheckExpression},
        {"1 SHL 64", TIRDecoding::EncodeResult::BadCheckExpression},
        {":1", TIRDecoding::EncodeResult::BadCheckExpression},
    };
    for (const auto& e : exprs) {
        c->ElementRec()->Expression = e.expr;
        EXPECT_EQ(d.Encode(), e.result) << e.expr;
        if (e.result != TIRDecoding::EncodeResult::Ok) {
            EXPECT_EQ(d.PulseCount, 0) << e.expr;
        }
    }
    c->ElementRec()->Expression = "";
    c->ElementRec()->DigitRange = "4-9";
    EXPECT_EQ(d.Encode(), TIRDecoding::EncodeResult::BadDigitRange);
    c->ElementRec()->DigitRange = "9-12"; // wholly outside: emits nothing
    EXPECT_EQ(d.Encode(), TIRDecoding::EncodeResult::Ok);
    c->ElementRec()->DigitRange = "";
    f->GetChild(0)->ElementRec()->Durations = "eight";
    EXPECT_EQ(d.Encode(), TIRDecoding::EncodeResult::BadDigitCount);
}

// A check digit of an element whose text reads as a huge width (a literal of
// 2,000 seconds) is worked out without writing out that many digits. The child
// process has little address space to spare: a digit text of the full width
// does not fit in it.
TEST(EncodeDeathTest, CheckDigitOfAHugeWidthAllocatesNothingLarge) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reserves the address space that this test limits";
#else
    TMyTeeView v;
    setRoot(v, "PID0908", "Wide", 38000, 100, {"1,-1", "1,-3"}, 0);
    auto* f = addFrame(v, 0, "F", 0, false);
    lit(v, f, 0, "2000000000")->ElementRec()->Value = 0x1238; // bit 3 set, bit 2 clear
    auto* c = chk(v, f, 1, 4, "0:3 * 2 + 0:2");
    TIRDecoding d;
    d.SetProtocol(&v);
    d.RepeatCount = 1;
    // Runs in the child: the address space is limited to what it uses plus 256 MB.
    auto encodeWithLittleRoom = [&] {
        long pages = 0, resident = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) pages = 0;
            std::fclose(statm);
        }
        const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
        const struct rlimit rl = {limit, limit};
        setrlimit(RLIMIT_AS, &rl);
        const bool ok = d.Encode() == TIRDecoding::EncodeResult::Ok && c->ElementRec()->Value == 2;
        std::_Exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(encodeWithLittleRoom(),
        ::testing::ExitedWithCode(0), "");
#endif
}

// The engine's id lookups name the same nodes as the tree's: for elements the
// first of the last frame that holds the id, for frames the first frame.
TEST(Encode, IdLookupsAgreeWithTheTree) {
    TMyTeeView v;
    setRoot(v, "PID0909", "Ids", 38000, 100, {"1,-1", "1,-3"}, 0);
    auto* a = addFrame(v, 4, "A", 0, false);
    auto* b = addFrame(v, 2, "B", 0, false);
    addFrame(v, 4, "C", 0, false);
    for (int32_t id : {7, 3, 7, 9}) lit(v, a, id, "1");
    for (int32_t id : {3, 5, 3, -2}) lit(v, b, id, "1");
    TIRDecoding d;
    d.SetProtocol(&v);
    for (int32_t id = -3; id <= 10; ++id) {
        EXPECT_EQ(d.ElementById(id), FindElementNode(id, v)) << id;
        EXPECT_EQ(d.FrameById(id), FindFrameNode(id, v)) << id;
    }
    EXPECT_EQ(d.ElementById(3), b->GetChild(0));
    EXPECT_EQ(d.ElementById(7), a->GetChild(0));
    EXPECT_EQ(d.FrameById(4), a);
}

TEST(Encode, ShorterParamsDoNotLeakEarlierValues) {
    TMyTeeView v;
    buildNec(v);
    TIRDecoding d;
    std::string zero = encodeText(d, v, {0, 0});
    encodeText(d, v, {0x55, 0xAA});
    EXPECT_EQ(encodeText(d, v, {}), zero);
    EXPECT_EQ(encodeText(d, v, {0}), zero);
}

// The image builders edit a protocol between SetProtocol and Encode: the encoding
// follows the protocol as it is then, symbols and ids included.
TEST(Encode, EditsAfterSetProtocolAreEncoded) {
    TMyTeeView v;
    buildNec(v);
    TIRDecoding d;
    d.SetProtocol(&v);
    d.SetParams({0, 0});
    d.RepeatCount = 1;
    ASSERT_EQ(d.Encode(), TIRDecoding::EncodeResult::Ok);
    EXPECT_EQ(d.Pulses[2], 5640); // a 0 bit: one unit of mark
    v.RootRec()->Symbols[0] = "2,-1";
    ASSERT_EQ(d.Encode(), TIRDecoding::EncodeResult::Ok);
    EXPECT_EQ(d.Pulses[2], 11280);

    // A four-symbol set changes the emitter and the symbol facts.
    v.RootRec()->Symbols[2] = "1,-5";
    v.RootRec()->Symbols[3] = "1,-7";
    ASSERT_EQ(d.Encode(), TIRDecoding::EncodeResult::Ok);
    EXPECT_EQ(d.SymbolCount, 4);
    EXPECT_EQ(d.BitsPerSymbol, 2);
}

TEST(Encode, ATreeReplacedAfterSetProtocolIsEncodedAsItIsNow) {
    TMyTeeView v;
    buildNec(v);
    TIRDecoding d;
    d.SetProtocol(&v);
    {
        TMyTeeView other;
        buildSirc(other);
        v = other; // the nodes indexed at SetProtocol are freed here
    }
    d.SetParams({1, 21});
    d.RepeatCount = 1;
    ASSERT_EQ(d.Encode(), TIRDecoding::EncodeResult::Ok);
    TMyTeeView sirc;
    buildSirc(sirc);
    TIRDecoding fresh;
    fresh.SetProtocol(&sirc);
    fresh.SetParams({1, 21});
    fresh.RepeatCount = 1;
    ASSERT_EQ(fresh.Encode(), TIRDecoding::EncodeResult::Ok);
    EXPECT_EQ(d.Output(), fresh.Output());
}

// One rule for digit counts: what the loader takes as usable, the encoder encodes.
TEST(Encode, DigitCountsTheLoaderAcceptsAreTheOnesTheEncoderTakes) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"8", true}, {" 8 ", true}, {"+8", true}, {"0", true}, {"255", true},
        {"x", false}, {"$8", false}, {"0x8", false}, {"8,", false}, {"8,8", false},
        {"-1", false}, {"256", false}, {"", false}, {"eight", false}, {"8.0", false},
    };
    for (const auto& c : cases) {
        int32_t n = -1;
        EXPECT_EQ(ParseDigitCount(c.text, n), c.valid) << c.text;
        TProtocolEntry e;
        buildNec(*e.View);
        e.View->Frame(0)->GetChild(1)->ElementRec()->Durations = c.text;
        DeriveEntryFacts(e);
        EXPECT_EQ(e.Usable, c.valid) << c.text;
        TIRDecoding d;
        d.SetProtocol(e.View.get());
        d.SetParams({1, 2});
        d.RepeatCount = 1;
        EXPECT_EQ(d.Encode() == TIRDecoding::EncodeResult::Ok, c.valid) << c.text;
    }
}
