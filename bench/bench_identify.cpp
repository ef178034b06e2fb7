// Identification of one capture against the shipped library and against a
// library of 200 protocols: a clean NEC capture (found in the first try) and a
// capture that matches nothing (all four tries run); and against the shipped
// library, NEC as a receiver with a 200 us skew keeps it, a Nokia32 frame
// with 5 % of jitter (whose close levels are weighed against other splits)
// and one sampled every 60 us (whose other readings are searched by where
// its marks start), and three whole frames sampled every 59 us, the slowest
// kind of capture to judge found.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>

#include "codedata/SignalIdentify.h"
#include "support/ReceiverCaptures.h"
#include "support/SearchFixtures.h"

using namespace irt;
using namespace irt::test;

namespace {

TMyClientGsList& shipped() {
    static TMyClientGsList lib;
    static const bool loaded = LoadProtocolLibrary(std::string(IRT_DATA_DIR) + "/sys02.lib", lib) == LibOk;
    if (!loaded) std::abort();
    return lib;
}

// The shipped protocols replicated under distinct PIDs up to 200 entries.
TMyClientGsList& twoHundred() {
    static TMyClientGsList lib;
    if (lib.empty()) {
        const TMyClientGsList& src = shipped();
        for (int n = 0; lib.size() < 200; ++n) {
            TProtocolEntry e;
            CopyProtocolEntry(src[size_t(n) % src.size()], e);
            std::string pid = std::to_string(1000 + n);
            e.View->RootRec()->PID = "PID" + pid;
            lib.Append(std::move(e));
        }
    }
    return lib;
}

UserStrArray necCapture() {
    TMyClientGsList& lib = shipped();
    const int32_t i = FindProtocolIndexIn(lib, "PID0001");
    if (i < 0) std::abort();
    return encodeWave(*lib[size_t(i)].View, {0x04, 0x08});
}

// The frame's marks 200 us longer, its spaces as much shorter.
UserStrArray skewedNecCapture() {
    UserStrArray w = necCapture();
    for (int32_t& v : w) v += 2000;
    return w;
}

UserStrArray jitteredNokiaCapture() {
    TMyClientGsList& lib = shipped();
    const int32_t i = FindProtocolIndexIn(lib, "PID6667");
    if (i < 0) std::abort();
    UserStrArray w = encodeWave(*lib[size_t(i)].View, {0x12, 0x34, 0x56, 0x78});
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> off(-0.05, 0.05);
    for (int32_t& v : w) v = int32_t(v * (1 + off(rng)));
    return w;
}

// Marks 80 us longer and spaces as much shorter, then sampled every 60 us.
UserStrArray sampledNokiaCapture() {
    TMyClientGsList& lib = shipped();
    const int32_t i = FindProtocolIndexIn(lib, "PID6667");
    if (i < 0) std::abort();
    UserStrArray w = encodeWave(*lib[size_t(i)].View, {0x12, 0x34, 0x56, 0x78});
    for (int32_t& v : w) v += 800;
    std::mt19937 rng(11);
    return SampledCapture(w, 60, rng);
}

// Three whole frames (D=22 S=104 X=128 F=83) as a remote repeats them,
// sampled every 59 us: each frame's other readings are searched on its own.
UserStrArray sampledNokiaFrames() {
    TMyClientGsList& lib = shipped();
    const int32_t i = FindProtocolIndexIn(lib, "PID6667");
    if (i < 0) std::abort();
    UserStrArray w = encodeWave(*lib[size_t(i)].View, {22, 104, 128, 83}, 2);
    while (!w.empty() && w.back() < 0) w.pop_back();
    std::mt19937 rng(15);
    return SampledCapture(w, 59, rng);
}

// 100 durations with leader-like and bit-like values that no protocol decodes.
UserStrArray noiseCapture() {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> mark(300, 3000), space(300, 9000);
    UserStrArray w;
    for (int i = 0; i < 50; ++i) {
        w.push_back(mark(rng) * 10);
        w.push_back(-space(rng) * 10);
    }
    return w;
}

void identify(benchmark::State& state, TMyClientGsList& lib, const UserStrArray& wave, bool expectMatch) {
    TMyParamsListArr results;
    IdentifySignalIn(lib, wave, 38000, results);
    if (results.empty() == expectMatch) {
        state.SkipWithError("unexpected identification result");
        return;
    }
    for (auto _ : state) {
        IdentifySignalIn(lib, wave, 38000, results);
        benchmark::DoNotOptimize(results.data());
    }
    state.counters["protocols"] = double(lib.size());
}

} // namespace

static void BM_IdentifyNec_Shipped(benchmark::State& s) { identify(s, shipped(), necCapture(), true); }
static void BM_IdentifyNec_200(benchmark::State& s) { identify(s, twoHundred(), necCapture(), true); }
static void BM_IdentifySkewedNec_Shipped(benchmark::State& s) { identify(s, shipped(), skewedNecCapture(), true); }
static void BM_IdentifyNokia32_Shipped(benchmark::State& s) { identify(s, shipped(), jitteredNokiaCapture(), true); }
static void BM_IdentifySampledNokia32_Shipped(benchmark::State& s) {
    identify(s, shipped(), sampledNokiaCapture(), true);
}
static void BM_IdentifySampledNokia32Frames_Shipped(benchmark::State& s) {
    // Named or not (a reading with one space sent 10 % off starts the marks
    // within the band the rules admit the one sent with), as the build's
    // rules judge; the counter says which.
    const UserStrArray wave = sampledNokiaFrames();
    TMyParamsListArr results;
    for (auto _ : s) {
        IdentifySignalIn(shipped(), wave, 38000, results);
        benchmark::DoNotOptimize(results.data());
    }
    s.counters["named"] = results.empty() ? 0 : 1;
}
static void BM_IdentifyNoMatch_Shipped(benchmark::State& s) { identify(s, shipped(), noiseCapture(), false); }
static void BM_IdentifyNoMatch_200(benchmark::State& s) { identify(s, twoHundred(), noiseCapture(), false); }

BENCHMARK(BM_IdentifyNec_Shipped)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdentifyNec_200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdentifySkewedNec_Shipped)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdentifyNokia32_Shipped)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdentifySampledNokia32_Shipped)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdentifySampledNokia32Frames_Shipped)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdentifyNoMatch_Shipped)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdentifyNoMatch_200)->Unit(benchmark::kMicrosecond);
