// Random frames of every shipped protocol, from our own encoder, as receivers
// record them (marks stretched or shortened, a skew between marks and spaces,
// jitter before or after it, sampling by a 10-20 kHz clock), identified
// against the shipped library. The first answer may be missing but never
// wrong: wrong is an answer whose own encoding is not the signal sent (each
// value within 3 %; an answer may name the frames before a gap alone). The
// default suite runs a sample; IRT_IDENTIFY_TABLE=full runs as many frames as
// a fuzzing campaign (scripts/identify-table), IRT_IDENTIFY_FRAMES=N N frames
// of each protocol, IRT_IDENTIFY_PROTOCOL=PID only that protocol.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <random>
#include <sstream>
#include <string>

#include "codedata/SignalIdentify.h"
#include "protocol/ProtocolTree.h"
#include "protocol/PulseCompare.h"
#include "support/ReceiverCaptures.h"
#include "support/SearchFixtures.h"

using namespace irt;
using namespace irt::test;

namespace {

// Frames per protocol: the default suite's sample, and the whole table.
constexpr int SampleFrames = 100;
constexpr int FullFrames = 2100;

// IRT_IDENTIFY_FRAMES sets another number, for a longer campaign.
int framesPerProtocol() {
    if (const char* n = std::getenv("IRT_IDENTIFY_FRAMES"); n && std::atoi(n) > 0) return std::atoi(n);
    const char* v = std::getenv("IRT_IDENTIFY_TABLE");
    return v && std::string(v) == "full" ? FullFrames : SampleFrames;
}

// A frame as sent: its values (toggles too) and the toggle alternative.
struct Sent {
    TInt64Arr Values;
    uint8_t Alt = 0;
    uint8_t Repeat = 1;
};

// The protocol's signal as a receiver keeps it: from the first mark, without
// the final gap; empty when the values do not encode.
UserStrArray encoded(TMyTeeView& view, const Sent& s) {
    TIRDecoding& d = GlobalDecoder();
    d.SetProtocol(&view);
    d.SetParams(s.Values, true);
    d.RepeatCount = s.Repeat;
    d.AltIndex = s.Alt;
    if (d.Encode() != TIRDecoding::EncodeResult::Ok) return {};
    UserStrArray wave;
    MergePulsesFromMark(d.Pulses, d.PulseCount, wave);
    return wave;
}

Sent randomFrame(const TMyTeeView& view, std::mt19937_64& rng) {
    TTrueParaArray params;
    GetUserParams(view, true, params);
    Sent s;
    for (const auto& p : params) {
        const int bits = p.DigitCount * BitsPerSymbol(view);
        s.Values.push_back(bits >= 63 ? int64_t(rng() >> 1) : int64_t(rng() & ((uint64_t(1) << bits) - 1)));
    }
    s.Alt = uint8_t(rng() % 2);
    s.Repeat = rng() % 4 == 0 ? uint8_t(2 + rng() % 2) : 1;
    return s;
}

// A receiver drawn at random within what the identification tables exercise:
// skew -100 to 250 us (marks shorter or longer), half of them with marks
// stretched by up to 60 % of the short ones, jitter up to 20 % before or
// after the skew, half of them sampled every 50-100 us.
struct Receiver {
    int32_t SkewUs = 0;
    double Stretch = 0, Jitter = 0, SampleUs = 0;
    bool JitterFirst = false;
    uint32_t Seed = 0;

    explicit Receiver(std::mt19937_64& rng) {
        std::uniform_real_distribution<double> unit(0, 1);
        SkewUs = int32_t(std::lround(-100 + 350 * unit(rng)));
        Stretch = unit(rng) < 0.5 ? 0 : 0.6 * unit(rng);
        Jitter = 0.2 * unit(rng);
        JitterFirst = unit(rng) < 0.5;
        SampleUs = unit(rng) < 0.5 ? 0 : 50 + 50 * unit(rng);
        Seed = uint32_t(rng());
    }
    UserStrArray capture(const UserStrArray& wave) const {
        std::mt19937 r{Seed};
        UserStrArray c = ReceivedCapture(wave, SkewUs, Stretch, Jitter, r, JitterFirst);
        return SampleUs > 0 ? SampledCapture(c, SampleUs, r) : c;
    }
    std::string text() const {
        std::ostringstream t;
        t << "skew " << SkewUs << " us, stretch " << Stretch << ", jitter " << Jitter << (JitterFirst ? " first" : "")
          << ", sampled every " << SampleUs << " us";
        return t.str();
    }
};

// The same signal, each value within 3 %, as far as both go; the longer one
// goes on only after a frame gap (a match may name the first frames of a
// capture, as a short key press sends them).
bool sameSignal(const UserStrArray& a, const UserStrArray& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (!WithinTolerance(a[i], b[i], 0.03f, 0.03f)) return false;
    const UserStrArray& longer = a.size() > b.size() ? a : b;
    return longer.size() == n || longer[n] < -FrameGapAbove;
}

// Whether an answer's own encoding, with the repeats it reports or those
// sent, and either toggle alternative, is the signal sent (see sameSignal). The PID0043 family
// with the values sent is the frame sent: the identification settles the
// family's member from the capture's timing, which jitter moves.
bool answersSent(const TMyParamsList& answer, const std::string& pid, const Sent& sent, const UserStrArray& signal) {
    TInt64Arr values;
    for (const auto& p : answer.Params) values.push_back(p.Value);
    if (IsPid0043Family(pid) && IsPid0043Family(answer.PID.view()) && values == sent.Values) return true;
    TMyClientGsList& lib = ShippedLibrary();
    TMyTeeView& view = *lib[size_t(FindProtocolIndexIn(lib, answer.PID.str()))].View;
    for (const uint8_t repeat : {answer.RepeatCount, sent.Repeat})
        for (const uint8_t alt : {0, 1})
            if (sameSignal(encoded(view, {values, alt, repeat}), signal)) return true;
    return false;
}

// The protocol a campaign is limited to; empty for all.
std::string onlyProtocol() {
    const char* v = std::getenv("IRT_IDENTIFY_PROTOCOL");
    return v ? v : "";
}

std::string describe(const std::string& pid, const Sent& s, const Receiver& receiver, const UserStrArray& capture,
                     const TMyParamsList& r) {
    std::ostringstream text;
    text << receiver.text() << ": " << pid << " sent";
    for (int64_t v : s.Values) text << ' ' << std::hex << v;
    text << " (toggle " << int(s.Alt) << ", repeat " << std::dec << int(s.Repeat) << ") named " << r.PID.str();
    for (const auto& p : r.Params) text << ' ' << std::hex << p.Value;
    text << std::dec << " from (tenths of a microsecond)";
    for (int32_t v : capture) text << ' ' << v;
    return text.str();
}

} // namespace

TEST(RandomFrameIdentify, NoWrongFirstAnswerForAnyShippedProtocol) {
    TMyClientGsList& lib = ShippedLibrary();
    ASSERT_EQ(lib.size(), 25u);
    std::mt19937_64 rng(4242);
    const int frames = framesPerProtocol();
    const std::string only = onlyProtocol();
    int named = 0, wrong = 0, all = 0;
    std::cout << "Random frames identified: named (wrong) of " << frames
              << " per protocol, and of those with 10 % of jitter or less\n";
    for (size_t i = 0; i < lib.size(); ++i) {
        TMyTeeView& view = *lib[i].View;
        const std::string pid = view.RootRec()->PID.str();
        const int32_t carrier = view.RootRec()->Carrier;
        int protocolNamed = 0, protocolWrong = 0;
        std::array<int, 3> mild{}; // frames, named, wrong at 10 % of jitter or less
        for (int n = 0; n < frames; ++n) {
            const Sent sent = randomFrame(view, rng);
            const UserStrArray signal = encoded(view, sent);
            ASSERT_FALSE(signal.empty()) << pid;
            const Receiver receiver(rng);
            if (!only.empty() && pid != only) continue;
            const bool isMild = receiver.Jitter <= 0.1;
            mild[0] += isMild;
            const UserStrArray capture = receiver.capture(signal);
            TMyParamsListArr results;
            IdentifySignalIn(lib, capture, carrier, results);
            if (results.empty()) continue;
            if (answersSent(results[0], pid, sent, signal)) {
                ++protocolNamed;
                mild[1] += isMild;
                continue;
            }
            ++protocolWrong;
            mild[2] += isMild;
            ADD_FAILURE() << describe(pid, sent, receiver, capture, results[0]);
        }
        std::cout << std::left << std::setw(9) << pid << std::setw(20) << view.RootRec()->Name.str() << std::right
                  << std::setw(6) << protocolNamed << " (" << protocolWrong << ")" << std::setw(8) << mild[1]
                  << " (" << mild[2] << ") of " << mild[0] << "\n";
        named += protocolNamed;
        wrong += protocolWrong;
        all += only.empty() || pid == only ? frames : 0;
    }
    std::cout << "named " << named << " of " << all << " frames, wrong " << wrong << "\n";
    EXPECT_EQ(wrong, 0);
}
