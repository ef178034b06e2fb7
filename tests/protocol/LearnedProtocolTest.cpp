/*
 * Checks the learned-protocol path from raw pulse pairs to library entries. PackPulsePairs writes
 * a count byte, a five-byte table of distinct mark/space pairs and one index byte per pair, and
 * UnpackPulsePairs reads that back along with the most and second most used pairs.
 * BuildLearnedTree turns the unpacked pairs into a one-frame protocol tree, and LearnProtocol and
 * DecodeWithEntry match captures against a library. Helpers build distance-coded waves in
 * microseconds, scale them to tenths and round-trip them through packing. GlobalDecoder() is
 * shared state: tests set its MaxRepeat and GapMode before a call and check afterwards that
 * MaxRepeat is back at 1 and, where checked, that GapMode is unchanged.
 */
#include <gtest/gtest.h>

#include "protocol/LearnedProtocol.h"
#include "protocol/PartNames.h"
#include "support/SearchFixtures.h"

using namespace irt;
using namespace irt::test;

namespace {

// A wave in tenths of a microsecond from microsecond pairs.
UserStrArray tenths(const UserStrArray& us) {
    UserStrArray out;
    // Signs are kept, so 560 and -1690 become 5600 and -16900.
    for (int32_t v : us) out.push_back(v * 10);
    return out;
}

// Leader, then the bits of Value (LSB first) as 560/560 and 560/1690 pairs.
UserStrArray distanceCode(uint64_t value, int bits, std::initializer_list<int32_t> lead = {9000, -4500}) {
    // With the default leader, distanceCode(0b101, 3) gives
    // 9000,-4500,560,-1690,560,-560,560,-1690, which is 2 + 2 * Bits values; an empty Lead gives
    // the bits alone.
    UserStrArray us(lead);
    for (int i = 0; i < bits; ++i) {
        us.push_back(560);
        us.push_back((value >> i) & 1 ? -1690 : -560);
    }
    return us;
}

// EXPECT rather than ASSERT is used because gtest's ASSERT cannot be used in a function that
// returns a value; on a failure the test goes on with whatever Out holds.
TUnpackedPairs packAndUnpack(const UserStrArray& us) {
    TSSByteArray packed;
    TUnpackedPairs out;
    EXPECT_TRUE(PackPulsePairs(us, packed));
    EXPECT_TRUE(UnpackPulsePairs(packed, out));
    return out;
}

// Expected look of one element: its caption, whether it is a data element, and its Durations text,
// which is a mark,-space pair for a literal element or a digit count for a data element.
struct ElementShape {
    const char* caption;
    bool data;
    const char* durations;
};

// Element records as built; Decoded: the data elements hold decoded values.
void expectElements(const TMyTeeView& v, const std::vector<ElementShape>& shapes, bool decoded = false) {
    // Learned trees hold a single frame, whose children are the elements in order.
    ASSERT_EQ(v.FrameCount(), 1u);
    TMyTeeMode* frame = v.Frame(0);
    ASSERT_EQ(frame->Count(), shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i) {
        SCOPED_TRACE(i);
        TMyTeeMode* node = frame->GetChild(i);
        const TProtocolElementRec* e = node->ElementRec();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(node->Caption, shapes[i].caption);
        // Ids follow position, so element i has Id i.
        EXPECT_EQ(e->Id, int32_t(i));
        EXPECT_EQ(e->IsData, shapes[i].data ? 1 : 0);
        EXPECT_EQ(e->Durations.str(), shapes[i].durations);
        EXPECT_EQ(e->Name.str(), shapes[i].data ? PartNamesChinese[2] : PartNamesChinese[0]);
        EXPECT_EQ(e->Kind, shapes[i].data ? TProtocolElementRec::KindAutoData : 0);
        EXPECT_EQ(e->Settable, shapes[i].data ? 1 : 0);
        EXPECT_EQ(e->SameAsElement, -1);
        EXPECT_EQ(e->InverseOfElement, -1);
        // Decoding writes the decoded digits into the data elements' Value, so zero is only
        // required of a tree as built.
        if (!decoded) {
            EXPECT_EQ(e->Value, 0);
        }
        EXPECT_TRUE(e->DigitRange.empty());
        EXPECT_TRUE(e->Expression.empty());
    }
}

// Builds a learned library entry (Kind 3) from the eight bits of 0x5A at the given carrier and
// PID, then lets DeriveEntryFacts fill in what it derives from the tree.
TProtocolEntry learnedEntry(const char* pid, int32_t carrier = 38000) {
    TProtocolEntry e;
    TUnpackedPairs s = packAndUnpack(distanceCode(0x5A, 8));
    BuildLearnedTree(s, carrier, *e.View);
    e.View->RootRec()->PID = pid;
    e.Kind = 3;
    DeriveEntryFacts(e);
    return e;
}

} // namespace

TEST(PackPulsePairs, LayoutIsCountTableAndIndexes) {
    TSSByteArray packed;
    ASSERT_TRUE(PackPulsePairs({9000, -4500, 560, -560, 560, -1690, 560, -560, 99}, packed));
    // Each table entry is the mark in two bytes and the space length in three, least significant
    // byte first: 0x2328 = 9000, 0x001194 = 4500, 0x0230 = 560 and 0x00069A = 1690. The index
    // bytes then name pairs 0, 1, 2, 1 in turn.
    const TSSByteArray expected = {3,                             // distinct pairs
                                   0x28, 0x23, 0x94, 0x11, 0x00, // 9000 / 4500
                                   0x30, 0x02, 0x30, 0x02, 0x00, // 560 / 560
                                   0x30, 0x02, 0x9A, 0x06, 0x00, // 560 / 1690
                                   0, 1, 2, 1};                  // the odd last value takes no part
    EXPECT_EQ(packed, expected);

    // An empty wave still packs, to a count byte of 0 and nothing else.
    ASSERT_TRUE(PackPulsePairs({}, packed));
    EXPECT_EQ(packed, TSSByteArray{0});
}

TEST(PackPulsePairs, PairsWithinFifteenPercentShareTheFirstEntry) {
    struct Case {
        UserStrArray us;
        size_t distinct;
        UserStrArray rebuilt;
    };
    // A pair joins an earlier table entry when both its mark and its space lie within 15 % of that
    // entry, and the entry then stands for it. For example, 620/-600 lies within 84 of 560/-560,
    // so both pairs rebuild as 5600/-5600. The rebuilt wave is in tenths and drops the last space,
    // so two pairs give three values.
    const Case cases[] = {
        {{560, -560, 600, -1690}, 2, {5600, -5600, 6000}},
        {{560, -560, 620, -600}, 1, {5600, -5600, 5600}},
        {{620, -600, 560, -560}, 1, {6200, -6000, 6200}},
        {{560, -560, 645, -560}, 2, {5600, -5600, 6450}}, // 645 lies beyond 560 + 84
    };
    for (const auto& c : cases) {
        TUnpackedPairs s = packAndUnpack(c.us);
        EXPECT_EQ(s.Pairs.size(), c.distinct);
        EXPECT_EQ(s.Wave, c.rebuilt);
    }
}

TEST(PackPulsePairs, RefusesWhatTheFormatCannotHold) {
    struct Case {
        UserStrArray us;
        bool fits;
    };
    const Case cases[] = {
        {{65535, -100, 100, -100}, true},
        {{65536, -100, 100, -100}, false},
        {{100, -16777215, 100, -100}, true},
        {{100, -16777216, 100, -100}, false},
    };
    for (const auto& c : cases) {
        // Out starts non-empty to show that a refusal clears it; the cases bracket the largest
        // mark (65535) and the largest space (16777215) that the two- and three-byte fields hold.
        TSSByteArray packed{1, 2, 3};
        EXPECT_EQ(PackPulsePairs(c.us, packed), c.fits);
        if (!c.fits) {
            EXPECT_TRUE(packed.empty());
        }
    }

    // 255 distinct pairs fit one count byte, 256 do not.
    UserStrArray many;
    // Marks double and spaces grow by 1.4, so no two pairs come within 15 % of each other and
    // every pair gets its own table entry; 10 marks by 33 spaces give more than 256 pairs.
    for (int32_t m = 100; m <= 51200; m *= 2)
        for (double s = 100; s < 5e6; s *= 1.4) {
            many.push_back(m);
            many.push_back(-int32_t(s));
        }
    ASSERT_GE(many.size(), 2u * 256);
    TSSByteArray packed;
    EXPECT_TRUE(PackPulsePairs(UserStrArray(many.begin(), many.begin() + 2 * 255), packed));
    EXPECT_EQ(packed[0], 255);
    // One more distinct pair than the count byte can number is refused.
    EXPECT_FALSE(PackPulsePairs(UserStrArray(many.begin(), many.begin() + 2 * 256), packed));
}

TEST(UnpackPulsePairs, OrdersByUseWithTableOrderOnTies) {
    struct Case {
        TSSByteArray indexes;
        int32_t most, second;
    };
    // Use counts decide Most and Second, and ties go to the lower table index. In {0,1,1,0,2},
    // pairs 0 and 1 are each used twice, so Most is 0 and Second is 1; in the last case, pairs 1
    // and 3 tie at three uses and pair 2 trails with two.
    const Case cases[] = {
        {{0, 1, 2, 2, 1, 2}, 2, 1},
        {{0, 1, 1, 0, 2}, 0, 1},
        {{0, 1, 1, 1, 2, 2, 3, 3, 3}, 1, 3},
    };
    for (const auto& c : cases) {
        TSSByteArray packed{4};
        // Table entry i has mark 10 + i and space 20; unpacking multiplies by 10 and makes spaces
        // negative, so entry 1 reads 110/-200.
        for (int i = 0; i < 4; ++i) packed.insert(packed.end(), {uint8_t(10 + i), 0, 20, 0, 0});
        packed.insert(packed.end(), c.indexes.begin(), c.indexes.end());
        TUnpackedPairs s;
        ASSERT_TRUE(UnpackPulsePairs(packed, s));
        EXPECT_EQ(s.Most, c.most);
        EXPECT_EQ(s.Second, c.second);
        EXPECT_EQ(s.Indexes, c.indexes);
        // The rebuilt wave leaves out the last space, so n pairs give 2n - 1 values.
        EXPECT_EQ(s.Wave.size(), 2 * c.indexes.size() - 1);
        EXPECT_EQ(s.Pairs[1], (TIRWaveStru{110, -200}));
    }

    // With only one distinct pair, neither Most nor Second is set.
    TUnpackedPairs one;
    ASSERT_TRUE(UnpackPulsePairs({1, 0x30, 0x02, 0x30, 0x02, 0x00, 0, 0}, one));
    EXPECT_EQ(one.Most, -1);
    EXPECT_EQ(one.Second, -1);
}

TEST(UnpackPulsePairs, RefusesMalformedBytes) {
    const TSSByteArray bad[] = {
        {},
        {2, 1, 2, 3, 4, 5},                  // the table is cut short
        {1, 0x30, 0x02, 0x30, 0x02, 0x00, 1}, // index beyond the table
    };
    // An empty input has no count byte to read; each refusal must leave Pairs and Wave empty
    // rather than partly filled.
    for (const auto& b : bad) {
        TUnpackedPairs s;
        EXPECT_FALSE(UnpackPulsePairs(b, s));
        EXPECT_TRUE(s.Pairs.empty());
        EXPECT_TRUE(s.Wave.empty());
    }
}

TEST(BuildLearnedTree, LeaderAndThirtyTwoDataPairs) {
    // 66 values: a leader pair and 32 data pairs, 20 of them 0 and 12 of them 1.
    UserStrArray us = distanceCode(0x00F0F00Full, 32);
    // 0x00F0F00F sets four bits in each of three bytes, which gives the 12 ones and 20 zeros.
    ASSERT_EQ(us.size(), 66u);
    TMyTeeView v;
    ASSERT_TRUE(BuildLearnedTree(packAndUnpack(us), 38000, v));

    const TProtocolRootRec* root = v.RootRec();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Name.str(), "AutoCerate");
    EXPECT_EQ(root->Carrier, 38000);
    EXPECT_EQ(root->TimeUnit, 1);
    EXPECT_EQ(root->Symbols[0].str(), "560,-560");  // the most used pair
    EXPECT_EQ(root->Symbols[1].str(), "560,-1690"); // the second
    for (size_t i = 2; i < 16; ++i) EXPECT_TRUE(root->Symbols[i].empty());
    EXPECT_EQ(root->DigitOrder, -1);
    EXPECT_TRUE(root->ChipName.empty());

    const TProtocolFrameRec* f = v.Frame(0)->FrameRec();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(v.Frame(0)->Caption, "Frame0");
    EXPECT_EQ(f->Name.str(), "frame0");
    EXPECT_EQ(f->Id, 0);
    EXPECT_EQ(f->SameAsFrame, -1);
    EXPECT_EQ(f->InverseOfFrame, -1);
    EXPECT_EQ(f->NoLastDigitAlt, 1);
    EXPECT_EQ(f->Period, 0);
    EXPECT_EQ(f->IsRepeat, 0);
    EXPECT_TRUE(f->LastDigit0.empty());
    EXPECT_TRUE(f->LastDigit1.empty());

    // The leader pair becomes a literal element, and the 32 digits are split into two data
    // elements of 16.
    expectElements(v, {{"Wave0", false, "9000,-4500"}, {"Wave1", true, "16"}, {"Wave2", true, "16"}});
}

TEST(BuildLearnedTree, LongRunsSplitAtSixteenDigitsAndLiteralsCutRuns) {
    // Three digits come first, then a pair that is neither symbol, then 40 digits without a
    // leader. The literal ends the first run at 3, and the 40 digits are cut into 16, 16 and 8.
    UserStrArray us = distanceCode(0b101, 3);
    us.insert(us.end(), {3000, -3000});
    UserStrArray tail = distanceCode(0x00FF00FF00ull, 40, {});
    us.insert(us.end(), tail.begin(), tail.end());
    TMyTeeView v;
    // A carrier of -1 is stored as given.
    ASSERT_TRUE(BuildLearnedTree(packAndUnpack(us), -1, v));
    EXPECT_EQ(v.RootRec()->Carrier, -1);
    expectElements(v, {{"Wave0", false, "9000,-4500"},
                       {"Wave1", true, "3"},
                       {"Wave2", false, "3000,-3000"},
                       {"Wave3", true, "16"},
                       {"Wave4", true, "16"},
                       {"Wave5", true, "8"}});
}

TEST(BuildLearnedTree, NeedsTwoDistinctPairs) {
    TMyTeeView v;
    // One distinct pair leaves no second symbol, so no tree is built.
    EXPECT_FALSE(BuildLearnedTree(packAndUnpack({560, -560, 560, -560}), 38000, v));
}

TEST(NextLearnedPid, OneMoreThanTheHighestLearnedNumber) {
    struct Case {
        std::vector<std::pair<const char*, uint8_t>> entries; // the last one is being numbered
        int32_t expected;
    };
    // PIDs are read case-insensitively. Entries whose Kind is not 3, numbers below 5000 and PIDs
    // with letters after the prefix are ignored, and the last entry of the library, the one being
    // numbered, is never counted.
    const Case cases[] = {
        {{}, 5000},
        {{{"PID5000", 3}, {"", 3}}, 5001},
        {{{"PID5000", 3}, {"pid5003", 3}, {"", 3}}, 5004},
        {{{"PID0042", 3}, {"PID6000", 0}, {"", 3}}, 5000}, // below 5000, or not learned
        {{{"PID5000", 3}, {"PID5007", 3}}, 5001},          // the last entry does not count
        {{{"PIDxx12", 3}, {"", 3}}, 5000},
    };
    for (const auto& c : cases) {
        TMyClientGsList lib;
        for (const auto& [pid, kind] : c.entries) {
            TProtocolEntry e;
            setRoot(*e.View, pid, "x", 38000, 1, {"1,-1", "1,-3"}, 1);
            e.Kind = kind;
            lib.Append(std::move(e));
        }
        EXPECT_EQ(NextLearnedPid(lib), c.expected);
    }
}

TEST(LearnProtocol, RefusesSignalsThatDoNotFitALearnedProtocol) {
    struct Case {
        const char* what;
        UserStrArray us;
        const char* existingPid;
    };
    // One distinct pair gives no second symbol; the learned PID9999 leaves no number after it.
    const Case cases[] = {
        {"one distinct pair", {560, -560, 560, -560, 560, -560}, nullptr},
        {"mark too long", {70000, -4500, 560, -560, 560, -1690}, nullptr},
        {"no learned number left", distanceCode(0x35, 8), "PID9999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TMyClientGsList lib;
        // A learned protocol at another carrier: tried by nobody, but numbered.
        if (c.existingPid) lib.Append(learnedEntry(c.existingPid, 56000));
        const size_t before = lib.size();
        // Values and MaxRepeat start off non-default so the checks below show that a refusal
        // clears Values and still puts MaxRepeat back to 1.
        TInt64Arr values{7};
        GlobalDecoder().MaxRepeat = 3;
        // -1 means refused; in the tests below, the result is the library index of the entry that
        // decoded the signal.
        EXPECT_EQ(LearnProtocol(tenths(c.us), 38000, lib, values), -1);
        EXPECT_EQ(lib.size(), before);
        EXPECT_TRUE(values.empty());
        EXPECT_EQ(GlobalDecoder().MaxRepeat, 1);
    }
}

namespace {

// A NEC capture (frame and one ditto) in tenths of a microsecond.
UserStrArray necCapture(int64_t d, int64_t f) {
    TMyTeeView v;
    buildNec(v);
    return encodeWave(v, {d, f});
}

} // namespace

TEST(LearnProtocol, BuildsAProtocolThatDecodesTheSignal) {
    TMyClientGsList lib;
    // Only learned entries are tried, so this NEC entry does not take the signal and the new entry
    // is appended at index 1.
    lib.Append(makeEntry([](TMyTeeView& v) { buildNec(v); })); // not learned: never tried here
    GlobalDecoder().GapMode = false;
    TInt64Arr values;
    // Values come back with D = 0x04 in the low byte and ~D = 0xFB above it (0xFB04), and likewise
    // 0xF708 for F = 0x08.
    const UserStrArray wave = necCapture(0x04, 0x08);
    ASSERT_EQ(LearnProtocol(wave, 38000, lib, values), 1);
    ASSERT_EQ(lib.size(), 2u);

    const TProtocolEntry& e = lib[1];
    EXPECT_EQ(e.Kind, 3);
    EXPECT_EQ(e.View->RootRec()->PID.str(), "PID5000");
    EXPECT_EQ(e.View->RootRec()->Carrier, 38000);
    EXPECT_TRUE(e.MarkFirst);
    EXPECT_FALSE(e.SpaceFirst);
    EXPECT_TRUE(e.Number == 0 && e.Name.empty() && e.Description.empty() && e.Selectable.empty());
    EXPECT_GT(e.PulseCount, 0); // one frame, symbols of a mark and a space: a simple protocol
    // The first data pair is a 0 (D = 0x04): on a tie of uses it is symbol 0.
    EXPECT_EQ(e.View->RootRec()->Symbols[0].str(), "564,-564");
    // Apart from the leader and the two 16-digit data elements, every pair up to the ditto's last
    // mark stays a literal element.
    expectElements(*e.View, {{"Wave0", false, "9024,-4512"},
                             {"Wave1", true, "16"},
                             {"Wave2", true, "16"},
                             {"Wave3", false, "564,-39756"},
                             {"Wave4", false, "9024,-2256"},
                             {"Wave5", false, "564,-96156"}},
                   true);
    // Least significant digit first: D and ~D, then F and ~F.
    EXPECT_EQ(values, (TInt64Arr{0xFB04, 0xF708}));
    EXPECT_EQ(GlobalDecoder().MaxRepeat, 1);
    EXPECT_FALSE(GlobalDecoder().GapMode);
}

TEST(LearnProtocol, SecondSignalOfTheSameRemoteUsesTheFirstProtocol) {
    TMyClientGsList lib;
    TInt64Arr first, second;
    // With an empty library, the new entry is index 0.
    ASSERT_EQ(LearnProtocol(necCapture(0x04, 0x08), 38000, lib, first), 0);
    // Another key, timing 5 % off at random, carrier 10 % off.
    const UserStrArray other = jittered(necCapture(0x04, 0x15), 0.05, 3);
    // A result of 0 names the entry learned above. The jittered timing, and a carrier of 34500,
    // about 9 % below 38000, still match it, so nothing is appended.
    EXPECT_EQ(LearnProtocol(other, 34500, lib, second), 0);
    EXPECT_EQ(lib.size(), 1u);
    // ~0x15 = 0xEA, so the second value is 0xEA15.
    EXPECT_EQ(second, (TInt64Arr{0xFB04, 0xEA15}));

    // A carrier 30 % away or a different structure makes a new protocol, numbered on.
    EXPECT_EQ(LearnProtocol(necCapture(0x04, 0x15), 56000, lib, second), 1);
    EXPECT_EQ(lib[1].View->RootRec()->PID.str(), "PID5001");
}

TEST(LearnProtocol, CaptureEndingWithAMarkGetsItsFirstSpace) {
    // Leader, eight bits, stop mark: the last pair borrows the leader's space.
    UserStrArray us = distanceCode(0x35, 8);
    us.push_back(560);
    TMyClientGsList lib;
    TInt64Arr values;
    // 0x35 = 00110101 has four ones. With 560/1690 as digit 0, every bit reads inverted, which
    // gives 0xCA.
    ASSERT_EQ(LearnProtocol(tenths(us), 38000, lib, values), 0);
    expectElements(*lib[0].View,
                   {{"Wave0", false, "9000,-4500"}, {"Wave1", true, "8"}, {"Wave2", false, "560,-4500"}}, true);
    // Four 1s and four 0s: on the tie the pair seen first (a 1, 560/1690) is symbol 0.
    EXPECT_EQ(values, TInt64Arr{0x35 ^ 0xFF});
}

TEST(DecodeWithEntry, OnRequestValuesComeLastAsZeros) {
    TProtocolEntry rc5 = makeEntry([](TMyTeeView& v) { buildRc5(v); });
    UserStrArray wave = encodeWave(*rc5.View, {1, 0x05, 0x21}, 1, true); // T = 1
    wave.erase(wave.begin()); // a capture starts with the first mark
    // Both gap modes decode alike; MaxRepeat is put back to 1 from 4, and GapMode is left as set.
    for (bool gapMode : {false, true}) {
        GlobalDecoder().GapMode = gapMode;
        GlobalDecoder().MaxRepeat = 4;
        TInt64Arr values{9, 9};
        EXPECT_TRUE(DecodeWithEntry(wave, rc5, values, 36000));
        // The two decoded values replace the preset {9, 9}, and the on-request value is appended
        // as 0.
        EXPECT_EQ(values, (TInt64Arr{0x05, 0x21, 0}));
        EXPECT_EQ(GlobalDecoder().MaxRepeat, 1);
        EXPECT_EQ(GlobalDecoder().GapMode, gapMode);
    }
    GlobalDecoder().GapMode = false;
    GlobalDecoder().MaxRepeat = 2;

    TInt64Arr values{9};
    // A NEC capture does not fit the RC5 entry, so the call returns false with Values cleared.
    EXPECT_FALSE(DecodeWithEntry(necCapture(1, 2), rc5, values, 36000));
    EXPECT_TRUE(values.empty());
}
