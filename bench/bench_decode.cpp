/*
 * Times the decoder on captures made by encoding a sample protocol and reshaping them as a
 * receiver would record them. captureOf encodes the frame with its repeats, merges neighbouring
 * durations of the same sign, drops a trailing gap and stretches every duration by 5%. decodeLoop
 * sets a decoder up once and decodes that capture on every iteration. NEC and Kaseikyo each run
 * with GapMode off and on through Arg(0) and Arg(1). A Kaseikyo capture decoded as NEC times the
 * failing case.
 */
#include <benchmark/benchmark.h>

#include "protocol/IRDecoding.h"
#include "protocol/PulseShape.h"
#include "support/SampleProtocols.h"

using namespace irt;
using namespace irt::test;

namespace {

// A capture of the protocol with these values and repeats, as a receiver
// records it (merged, without the final gap), every duration 5% long.
UserStrArray captureOf(TMyTeeView& v, const TInt64Arr& values, uint8_t repeat) {
    TIRDecoding enc;
    enc.SetProtocol(&v);
    enc.SetParams(values);
    enc.RepeatCount = repeat;
    enc.Encode();
    UserStrArray merged;
    MergeSameSign(enc.Pulses, enc.PulseCount, merged);
    // A receiver records no final space, so a negative last duration is removed.
    if (!merged.empty() && merged.back() < 0) merged.pop_back();
    // d / 20 truncates toward zero, so marks and spaces both grow in magnitude: 560 becomes 588,
    // and -1690 becomes -1774.
    for (int32_t& d : merged) d += d / 20;
    return merged;
}

void decodeLoop(benchmark::State& state, TMyTeeView& v, const UserStrArray& capture, bool gapMode) {
    TIRDecoding d;
    d.SetProtocol(&v);
    d.MaxRepeat = 3;
    d.GapMode = gapMode;
    int32_t leadGap = 0;
    // The lead gap and mark-first flag come from the protocol once, outside the timed loop.
    const bool spaceFirst = GetLeadGap(v, leadGap);
    const bool markFirst = SymbolsStartWithMark(v);
    const UserStrArray noPeriods;
    TTrueParaArray params;
    for (auto _ : state) {
        // Cleared so each decode starts from an empty result.
        params.clear();
        bool ok = d.Decode(capture, noPeriods, 0.15f, 0.15f, 0.8f, params, true, spaceFirst, leadGap, markFirst);
        // A capture that fails to decode marks the run as an error instead of timing a failing
        // path.
        if (!ok) state.SkipWithError("capture did not decode");
        benchmark::DoNotOptimize(params.data());
    }
}

} // namespace

static void BM_DecodeNecWithTwoDittos(benchmark::State& state) {
    TMyTeeView v;
    buildNec(v);
    UserStrArray capture = captureOf(v, {0x04, 0x08}, 2);
    decodeLoop(state, v, capture, state.range(0) != 0);
}
BENCHMARK(BM_DecodeNecWithTwoDittos)->Arg(0)->Arg(1);

static void BM_DecodeKaseikyoTwoFrames(benchmark::State& state) {
    TMyTeeView v;
    buildKaseikyo(v);
    UserStrArray capture = captureOf(v, {0x2002, 8, 0, 0x3D0, 0}, 2);
    decodeLoop(state, v, capture, state.range(0) != 0);
}
BENCHMARK(BM_DecodeKaseikyoTwoFrames)->Arg(0)->Arg(1);

// A protocol that does not fit the capture: the usual case in a library search.
static void BM_DecodeKaseikyoCaptureAsNec(benchmark::State& state) {
    TMyTeeView kaseikyo, nec;
    buildKaseikyo(kaseikyo);
    buildNec(nec);
    UserStrArray capture = captureOf(kaseikyo, {0x2002, 8, 0, 0x3D0, 0}, 1);
    TIRDecoding d;
    d.SetProtocol(&nec);
    d.MaxRepeat = 3;
    TTrueParaArray params;
    for (auto _ : state) {
        params.clear();
        // The result is kept but not checked, because failure is the expected outcome here; the
        // space-first, lead-gap and mark-first arguments are fixed constants rather than derived
        // from NEC.
        benchmark::DoNotOptimize(d.Decode(capture, {}, 0.15f, 0.15f, 0.8f, params, true, false, 0, true));
    }
}
BENCHMARK(BM_DecodeKaseikyoCaptureAsNec);
