#pragma once
// Protocol variants as library entries, and helpers that turn values into
// captures, for the search, identification and learning tests and benchmarks.

#include <cmath>
#include <random>

#include "protocol/ProtocolLibrary.h"
#include "protocol/PulseShape.h"
#include "support/SampleProtocols.h"

namespace irt::test {

// The values of the plain (not on-request) parameters, in order.
inline TInt64Arr PlainValues(const TTrueParaArray& params) {
    TInt64Arr v;
    for (const auto& p : params)
        if (!p.OnRequest) v.push_back(p.Value);
    return v;
}

// The shipped protocol library of the build, loaded once.
inline TMyClientGsList& ShippedLibrary() {
    static TMyClientGsList lib;
    static const bool loaded = LoadProtocolLibrary(std::string(IRT_DATA_DIR) + "/sys02.lib", lib) == LibOk;
    (void)loaded;
    return lib;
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
