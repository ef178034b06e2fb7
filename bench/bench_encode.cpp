/*
 * Times encoding one frame with a repeat count of 1, for NEC and for Kaseikyo. Each iteration
 * changes one parameter, so every encode sees a new key value.
 */
#include <benchmark/benchmark.h>

#include "protocol/IRDecoding.h"
#include "support/SampleProtocols.h"

using namespace irt;
using namespace irt::test;

static void BM_EncodeNec(benchmark::State& state) {
    TMyTeeView v;
    buildNec(v);
    TIRDecoding d;
    d.SetProtocol(&v);
    d.RepeatCount = 1;
    int64_t key = 0;
    for (auto _ : state) {
        // Masked to 8 bits, the key cycles through 0..255.
        d.SetParams({4, key++ & 0xFF});
        benchmark::DoNotOptimize(d.Encode());
    }
}
BENCHMARK(BM_EncodeNec);

static void BM_EncodeKaseikyoWithChecks(benchmark::State& state) {
    TMyTeeView v;
    buildKaseikyo(v);
    TIRDecoding d;
    d.SetProtocol(&v);
    d.RepeatCount = 1;
    int64_t key = 0;
    for (auto _ : state) {
        // Masked to 10 bits, this parameter cycles through 0..1023.
        d.SetParams({0x2002, 8, 0, key++ & 0x3FF, 0});
        benchmark::DoNotOptimize(d.Encode());
    }
}
BENCHMARK(BM_EncodeKaseikyoWithChecks);
