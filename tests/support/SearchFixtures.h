#pragma once
// Protocol variants as library entries, and helpers that turn values into
// captures, for the search, identification and learning tests and benchmarks.

#include <cmath>
#include <random>

#include "protocol/ProtocolLibrary.h"
#include "protocol/PulseShape.h"
#include "support/SampleProtocols.h"

namespace irt::test {

// NEC1: leader, D, ~D, F, ~F, stop; a ditto repeat frame.
inline void buildNecDitto(TMyTeeView& v, const char* pid = "PID0001", int32_t carrier = 38000) {
    setRoot(v, pid, "NEC", carrier, 564, {"1,-1", "1,-3"}, 1);
    auto* f0 = addFrame(v, 0, "Data", 108000, false);
    lit(v, f0, 0, "9024,-4512");
    par(v, f0, 1, "D", 8);
    inv(v, f0, 2, 8, 1);
    par(v, f0, 3, "F", 8);
    inv(v, f0, 4, 8, 3);
    lit(v, f0, 5, "564,-x");
    auto* f1 = addFrame(v, 1, "Repeat", 108000, true);
    lit(v, f1, 6, "9024,-2256,564,-x");
}

// NEC2: the NEC1 data frame repeated whole.
inline void buildNecFull(TMyTeeView& v, const char* pid = "PID0002", int32_t carrier = 38000) {
    setRoot(v, pid, "NEC2", carrier, 564, {"1,-1", "1,-3"}, 1);
    auto* f0 = addFrame(v, 0, "Data", 108000, true);
    lit(v, f0, 0, "9024,-4512");
    par(v, f0, 1, "D", 8);
    inv(v, f0, 2, 8, 1);
    par(v, f0, 3, "F", 8);
    inv(v, f0, 4, 8, 3);
    lit(v, f0, 5, "564,-x");
}

// RC5 (bi-phase, MSB first): fixed start bits, toggle on request, D5, F6.
inline void buildRc5Variant(TMyTeeView& v, const char* pid, int32_t carrier, uint16_t unit, int32_t period) {
    setRoot(v, pid, "RC5", carrier, unit, {"1,-1", "-1,1"}, 0);
    auto* f = addFrame(v, 0, "Data", period, true);
    fix(v, f, 0, 2, 3);
    par(v, f, 1, "T", 1, TProtocolElementRec::KindOnRequest);
    par(v, f, 2, "D", 5);
    par(v, f, 3, "F", 6);
    lit(v, f, 4, "-x");
}

template <class Build>
TProtocolEntry makeEntry(Build build, uint8_t kind = 0) {
    TProtocolEntry e;
    build(*e.View);
    e.Kind = kind;
    DeriveEntryFacts(e);
    return e;
}

// The signal of a protocol with these values as a receiver sees it: neighbours
// of the same sign merged (tenths of a microsecond).
inline UserStrArray encodeWave(TMyTeeView& v, const TInt64Arr& values, uint8_t repeat = 1,
                               bool includeOnRequest = false) {
    TIRDecoding& d = GlobalDecoder();
    d.SetProtocol(&v);
    d.SetParams(values, includeOnRequest);
    d.RepeatCount = repeat;
    if (d.Encode() != TIRDecoding::EncodeResult::Ok) return {};
    UserStrArray merged;
    MergeSameSign(d.Pulses, d.PulseCount, merged);
    return merged;
}

// Every duration multiplied by Factor.
inline UserStrArray scaled(const UserStrArray& wave, double factor) {
    UserStrArray out;
    for (int32_t v : wave) out.push_back(int32_t(std::lround(v * factor)));
    return out;
}

// Every duration moved by up to +-Fraction of itself, reproducibly.
inline UserStrArray jittered(const UserStrArray& wave, double fraction, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> off(-fraction, fraction);
    UserStrArray out;
    for (int32_t v : wave) {
        int32_t j = int32_t(std::lround(v * (1.0 + off(rng))));
        out.push_back(j == 0 ? (v > 0 ? 1 : -1) : j);
    }
    return out;
}

} // namespace irt::test
