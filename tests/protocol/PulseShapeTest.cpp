#include <gtest/gtest.h>

#include <cmath>

#include "protocol/IrPub.h"
#include "protocol/PartNames.h"
#include "protocol/PulseShape.h"

using namespace irt;

TEST(MergeSameSign, Cases) {
    struct {
        UserStrArray in, out;
    } cases[] = {
        {{5, 3, -2, 0, -4, 6}, {8, -2, 0, -4, 6}},
        {{5, -2, 0, 3}, {5, -2, 3}},
        {{5, 0, -3}, {5, -3}},
        {{-1, -2, 3, 4}, {-3, 7}},
        {{7}, {7}},
    };
    for (const auto& c : cases) {
        UserStrArray out = {99};
        MergeSameSign(c.in, int32_t(c.in.size()), out);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(CountSameSignRuns(c.in, int32_t(c.in.size())), int32_t(c.out.size()));
    }
    UserStrArray out = {99};
    MergeSameSign({1, 2}, 0, out);
    EXPECT_EQ(out, UserStrArray{99});
    EXPECT_EQ(CountSameSignRuns({1, 2}, 0), 0);
    MergeSameSign({1, 2, -3}, 2, out); // only the counted values
    EXPECT_EQ(out, UserStrArray{3});
}

TEST(MergePulsesFromMark, StartsAtFirstMarkSkipsZerosDropsTrailingSpace) {
    UserStrArray out;
    MergePulsesFromMark({-5, 0, 10, 0, 5, -3, -2, 4, -100}, 9, out);
    EXPECT_EQ(out, (UserStrArray{15, -5, 4}));
    MergePulsesFromMark({-5, -6}, 2, out);
    EXPECT_TRUE(out.empty());
}

TEST(PulsePeriods, Cases) {
    UserStrArray p;
    PulsePeriods({-100, 500, -500, 600, -600, 700}, p);
    EXPECT_EQ(p, (UserStrArray{1000, 1200}));
    PulsePeriods({500}, p);
    EXPECT_TRUE(p.empty());
    PulsePeriods({500, -500}, p);
    EXPECT_EQ(p, UserStrArray{1000});
    MergedPeriods({300, 200, -500, 400, -100, -500}, 6, p);
    EXPECT_EQ(p, (UserStrArray{1000, 1000}));
}

TEST(PeriodCount, CountsWhatPulsePeriodsMakes) {
    const UserStrArray lists[] = {{},          {500},           {-500},           {500, -500},
                                  {-1, 5, -5}, {-1, 5, -5, 6},  {5, -5, 6, -6},   {5, -5, 6},
                                  {0, -5, 6},  {-100, 500, -500, 600, -600, 700}};
    for (const auto& l : lists) {
        UserStrArray p;
        PulsePeriods(l, p);
        EXPECT_EQ(PeriodCount(l), int32_t(p.size())) << l.size();
    }
}

TEST(PulseLists, SmallHelpers) {
    EXPECT_EQ(CountToLastMark({1, -2, 3}), 3);
    EXPECT_EQ(CountToLastMark({1, -2}), 1);
    EXPECT_EQ(CountToLastMark({}), 0);
    UserStrArray out;
    PrependValue({2, 3}, 1, out);
    EXPECT_EQ(out, (UserStrArray{1, 2, 3}));
}

TEST(FoldCarrierGaps, FoldsShortGapsIntoTheMark) {
    UserStrArray out;
    FoldCarrierGaps({10, -8, 10, -8, 10, -5000}, 18, out);
    EXPECT_EQ(out, (UserStrArray{46, -5000}));
    FoldCarrierGaps({10, -8, 10, -5000, 20, -8, 20}, 18, out);
    EXPECT_EQ(out, (UserStrArray{28, -5000, 48}));
}

TEST(PartNames, TranslationFollowsTheLocale) {
    std::string name = std::string(PartNamesChinese[0]) + "1";
    EXPECT_EQ(TranslatePartName(name), name);
    EXPECT_EQ(TranslatePartNameFor(name, 1033), "Leader code1");
    std::string two = std::string(PartNamesChinese[9]) + PartNamesChinese[9];
    EXPECT_EQ(TranslatePartNameFor(two, 1033), std::string("R.") + PartNamesChinese[9]); // first only
}

// Span names are translated for display only, suffixes first (also one cut off by
// the 12-byte span name), then the part words; the Chinese locale keeps them.
TEST(PartNames, SpanNamesShownInEnglish) {
    const std::string leader = PartNamesChinese[0], inverse = PartNamesChinese[9], frame = PartNamesChinese[16];
    const std::string sameFrame = SpanSuffixesChinese[0], inverseElement = SpanSuffixesChinese[2];
    struct Case {
        std::string name, shown;
    } cases[] = {
        {leader + "1", "Leader code1"},
        {"D" + inverseElement, "D@R"},
        {inverse + inverseElement, "R.@R"},
        {"F" + std::string(SpanSuffixesChinese[3]), "F@S"},
        {frame + sameFrame, "Leader Frame-SF"},
        {"D" + std::string(SpanSuffixesChinese[1]), "D-RF"},
        // "Leader frame-same fr": the 12-byte cut leaves half of the last character.
        {(frame + sameFrame).substr(0, 12), "Leader Frame-SF"},
        {(frame + sameFrame).substr(0, 11), "Leader Frame-SF"},
        {"Data", "Data"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TranslateSpanName(c.name, 1033), c.shown) << c.shown;
        EXPECT_EQ(TranslateSpanName(c.name, LocaleLangId), c.name) << c.shown;
    }
}

TEST(IrPub, PidToNumber) {
    EXPECT_EQ(PidToNumber("pid0019"), 19);
    EXPECT_EQ(PidToNumber("PID9999"), 9999);
    EXPECT_EQ(PidToNumber("PID19"), -1);
    EXPECT_EQ(PidToNumber("PIDabcd"), -1);
    EXPECT_EQ(PidToNumber("XID0019"), -1);
    EXPECT_EQ(PidToNumber("PID-019"), -1);
}

TEST(IrPub, ExternalWavePayloadAndDefaultSink) {
    auto bytes = ExternalWavePayload({90000, -45000}, 38000);
    ASSERT_EQ(bytes.size(), 12u);
    EXPECT_EQ(bytes[0], 0x90);
    EXPECT_EQ(bytes[8], 0x70); // 38000 = 0x9470
    SendWaveToExternalTool({1}, 0); // no tool installed: nothing happens
    struct Capture : IExternalWaveSink {
        TSSByteArray got;
        void Send(const TSSByteArray& p) override { got = p; }
    };
    auto sink = std::make_shared<Capture>();
    SetExternalWaveSink(sink);
    SendWaveToExternalTool({90000, -45000}, 38000);
    SetExternalWaveSink(nullptr);
    EXPECT_EQ(sink->got, bytes);
}

// Receivers lengthen marks and shorten spaces by one amount; where the
// shortest of both were sent equally long, half their difference shows it.
TEST(ReceiverSkew, EstimatedFromTheShortestMarksAndSpaces) {
    // NEC-like: 560 us units, 1690 us spaces, a 9 ms / 4.5 ms leader and a frame gap.
    auto nec = [](int32_t skew) {
        UserStrArray w{90000 + skew, -45000 + skew};
        for (int i = 0; i < 32; ++i) w.insert(w.end(), {5600 + skew, (i % 3 ? -5600 : -16900) + skew});
        w.insert(w.end(), {5600 + skew, -400000 + skew, 90000 + skew, -22500 + skew, 5600 + skew});
        return w;
    };
    struct {
        UserStrArray wave;
        int32_t skew;
    } rows[] = {
        {nec(0), 0},
        {nec(1000), 1000},
        {nec(1500), 1500},
        {nec(-500), -500},
        {{5600, -5600, 5600}, 0},                      // too few to tell
        {{8890, -8890, 8890, -17780, 17780, -8890, 8890, -8890, 8890}, 0}, // RC5
    };
    for (const auto& row : rows) EXPECT_EQ(EstimateReceiverSkew(row.wave), row.skew);

    UserStrArray out;
    RemoveReceiverSkew(nec(1000), 1000, out);
    EXPECT_EQ(out, nec(0));
    // A value keeps its sign however large the skew.
    RemoveReceiverSkew({500, -500, 0}, 1000, out);
    EXPECT_EQ(out, (UserStrArray{1, -1500, 0}));
    RemoveReceiverSkew({500, -500}, -1000, out);
    EXPECT_EQ(out, (UserStrArray{1500, -1}));
}

// A receiver that samples its output records every duration as a whole number
// of sample periods; a fine timer's durations share no step.
TEST(SamplePeriod, TheCommonStepOfASampledCapture) {
    // NEC-like frame sent as the durations (tenths of us) are listed, each edge
    // then moved to the nearest tick of a Period clock starting at Phase.
    auto sampled = [](double period, double phase, double jitter) {
        UserStrArray sent{90000, -45000};
        for (int i = 0; i < 32; ++i) sent.insert(sent.end(), {5600, i % 3 ? -5600 : -16900});
        sent.push_back(5600);
        UserStrArray out;
        double at = 0;
        int k = 0;
        for (int32_t v : sent) {
            const double from = std::floor((at + phase) / period + 0.5);
            at += std::abs(v) * (1 + jitter * ((k++ % 5) - 2) / 2);
            const int32_t d = int32_t(std::lround((std::floor((at + phase) / period + 0.5) - from) * period));
            out.push_back(v > 0 ? d : -d);
        }
        return out;
    };
    struct Row {
        const char* name;
        UserStrArray capture;
        int32_t period;
    } rows[] = {
        {"10 kHz", sampled(1000, 370, 0.1), 1000},
        {"15 kHz (66.7 us, rounded to tenths)", sampled(1000.0 * 2 / 3, 123, 0.1), 667},
        {"20 kHz", sampled(500, 40, 0.2), 500},
        {"a fine timer with jitter", sampled(1, 0, 0.1), 0},
        {"a clean frame of few durations", sampled(1, 0, 0), 0},
        {"too short to say", {5000, -5000, 10000}, 0},
        {"a clean frame whose durations share a step",
         {90240, -45120, 5640, -5640, 5640, -16920, 5640, -5640, 11280, -22560, 5640}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(EstimateSamplePeriod(row.capture), row.period, 2);
    }
}

// A sampled capture of a code that sends few durations (Nokia32's all-zero
// key at 10 kHz: 200 and 300 us marks and spaces, a 400 us leader) shows its
// step only to the looser search; a fine timer's durations share none.
TEST(SamplePeriod, AStepThatFewDurationsShare) {
    const UserStrArray nokiaZeros{4000, -3000, 2000, -3000, 3000, -2000, 2000, -3000, 2000, -3000, 3000};
    EXPECT_EQ(EstimateSamplePeriod(nokiaZeros), 0);
    EXPECT_NEAR(SharedDurationStep(nokiaZeros), 1000, 2);
    EXPECT_EQ(SharedDurationStep({1640, -2760, 1650, -2770, 1630, -2755, 4120}), 0);
    EXPECT_EQ(SharedDurationStep({2000, -2000, 2000}), 0); // one duration says nothing
}
