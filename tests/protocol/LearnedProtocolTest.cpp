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
    for (int32_t v : us) out.push_back(v * 10);
    return out;
}

// Leader, then the bits of Value (LSB first) as 560/560 and 560/1690 pairs.
UserStrArray distanceCode(uint64_t value, int bits, std::initializer_list<int32_t> lead = {9000, -4500}) {
    UserStrArray us(lead);
    for (int i = 0; i < bits; ++i) {
        us.push_back(560);
        us.push_back((value >> i) & 1 ? -1690 : -560);
    }
    return us;
}

TUnpackedPairs packAndUnpack(const UserStrArray& us) {
    TSSByteArray packed;
    TUnpackedPairs out;
    EXPECT_TRUE(PackPulsePairs(us, packed));
    EXPECT_TRUE(UnpackPulsePairs(packed, out));
    return out;
}

struct ElementShape {
    const char* caption;
    bool data;
    const char* durations;
};

void expectElements(const TMyTeeView& v, const std::vector<ElementShape>& shapes) {
    ASSERT_EQ(v.FrameCount(), 1u);
    TMyTeeMode* frame = v.Frame(0);
    ASSERT_EQ(frame->Count(), shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i) {
        SCOPED_TRACE(i);
        TMyTeeMode* node = frame->GetChild(i);
        const TProtocolElementRec* e = node->ElementRec();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(node->Caption, shapes[i].caption);
        EXPECT_EQ(e->Id, int32_t(i));
        EXPECT_EQ(e->IsData, shapes[i].data ? 1 : 0);
        EXPECT_EQ(e->Durations.str(), shapes[i].durations);
        EXPECT_EQ(e->Name.str(), shapes[i].data ? PartNamesChinese[2] : PartNamesChinese[0]);
        EXPECT_EQ(e->Kind, shapes[i].data ? TProtocolElementRec::KindAutoData : 0);
        EXPECT_EQ(e->Settable, shapes[i].data ? 1 : 0);
        EXPECT_EQ(e->SameAsElement, -1);
        EXPECT_EQ(e->InverseOfElement, -1);
        EXPECT_EQ(e->Value, 0);
        EXPECT_TRUE(e->DigitRange.empty());
        EXPECT_TRUE(e->Expression.empty());
    }
}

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
    const TSSByteArray expected = {3,                             // distinct pairs
                                   0x28, 0x23, 0x94, 0x11, 0x00, // 9000 / 4500
                                   0x30, 0x02, 0x30, 0x02, 0x00, // 560 / 560
                                   0x30, 0x02, 0x9A, 0x06, 0x00, // 560 / 1690
                                   0, 1, 2, 1};                  // the odd last value takes no part
    EXPECT_EQ(packed, expected);

    ASSERT_TRUE(PackPulsePairs({}, packed));
    EXPECT_EQ(packed, TSSByteArray{0});
}

TEST(PackPulsePairs, PairsWithinFifteenPercentShareTheFirstEntry) {
    struct Case {
        UserStrArray us;
        size_t distinct;
        UserStrArray rebuilt;
    };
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
        TSSByteArray packed{1, 2, 3};
        EXPECT_EQ(PackPulsePairs(c.us, packed), c.fits);
        if (!c.fits) {
            EXPECT_TRUE(packed.empty());
        }
    }

    // 255 distinct pairs fit one count byte, 256 do not.
    UserStrArray many;
    for (int32_t m = 100; m <= 51200; m *= 2)
        for (double s = 100; s < 5e6; s *= 1.4) {
            many.push_back(m);
            many.push_back(-int32_t(s));
        }
    ASSERT_GE(many.size(), 2u * 256);
    TSSByteArray packed;
    EXPECT_TRUE(PackPulsePairs(UserStrArray(many.begin(), many.begin() + 2 * 255), packed));
    EXPECT_EQ(packed[0], 255);
    EXPECT_FALSE(PackPulsePairs(UserStrArray(many.begin(), many.begin() + 2 * 256), packed));
}

TEST(UnpackPulsePairs, OrdersByUseWithTableOrderOnTies) {
    struct Case {
        TSSByteArray indexes;
        int32_t most, second;
    };
    const Case cases[] = {
        {{0, 1, 2, 2, 1, 2}, 2, 1},
        {{0, 1, 1, 0, 2}, 0, 1},
        {{0, 1, 1, 1, 2, 2, 3, 3, 3}, 1, 3},
    };
    for (const auto& c : cases) {
        TSSByteArray packed{4};
        for (int i = 0; i < 4; ++i) packed.insert(packed.end(), {uint8_t(10 + i), 0, 20, 0, 0});
        packed.insert(packed.end(), c.indexes.begin(), c.indexes.end());
        TUnpackedPairs s;
        ASSERT_TRUE(UnpackPulsePairs(packed, s));
        EXPECT_EQ(s.Most, c.most);
        EXPECT_EQ(s.Second, c.second);
        EXPECT_EQ(s.Indexes, c.indexes);
        EXPECT_EQ(s.Wave.size(), 2 * c.indexes.size() - 1);
        EXPECT_EQ(s.Pairs[1], (TIRWaveStru{110, -200}));
    }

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

    expectElements(v, {{"Wave0", false, "9000,-4500"}, {"Wave1", true, "16"}, {"Wave2", true, "16"}});
}

TEST(BuildLearnedTree, LongRunsSplitAtSixteenDigitsAndLiteralsCutRuns) {
    UserStrArray us = distanceCode(0b101, 3);
    us.insert(us.end(), {3000, -3000});
    UserStrArray tail = distanceCode(0x00FF00FF00ull, 40, {});
    us.insert(us.end(), tail.begin(), tail.end());
    TMyTeeView v;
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
    EXPECT_FALSE(BuildLearnedTree(packAndUnpack({560, -560, 560, -560}), 38000, v));
}

TEST(NextLearnedPid, OneMoreThanTheHighestLearnedNumber) {
    struct Case {
        std::vector<std::pair<const char*, uint8_t>> entries; // the last one is being numbered
        int32_t expected;
    };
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
        TInt64Arr values{7};
        GlobalDecoder().MaxRepeat = 3;
        EXPECT_EQ(LearnProtocol(tenths(c.us), 38000, lib, values), -1);
        EXPECT_EQ(lib.size(), before);
        EXPECT_TRUE(values.empty());
        EXPECT_EQ(GlobalDecoder().MaxRepeat, 1);
    }
}
