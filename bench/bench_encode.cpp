#include <benchmark/benchmark.h>

#include "protocol/IRDecoding.h"
#include "support/TreeBuilder.h"

using namespace irt;
using namespace irt::test;

static void BM_EncodeNec(benchmark::State& state) {
    TMyTeeView v;
    setRoot(v, "PID0001", "NEC", 38000, 564, {"1,-1", "1,-3"}, 1);
    auto* f0 = addFrame(v, 0, "Data", 108000, false);
    lit(v, f0, 0, "9024,-4512");
    par(v, f0, 1, "D", 8);
    inv(v, f0, 2, 8, 1);
    par(v, f0, 3, "F", 8);
    inv(v, f0, 4, 8, 3);
    lit(v, f0, 5, "564,-x");
    auto* f1 = addFrame(v, 1, "Repeat", 108000, true);
    lit(v, f1, 6, "9024,-2256,564,-x");
    TIRDecoding d;
    d.SetProtocol(&v);
    d.RepeatCount = 1;
    int64_t key = 0;
    for (auto _ : state) {
        d.SetParams({4, key++ & 0xFF});
        benchmark::DoNotOptimize(d.Encode());
    }
}
BENCHMARK(BM_EncodeNec);

static void BM_EncodeKaseikyoWithChecks(benchmark::State& state) {
    TMyTeeView v;
    setRoot(v, "PID0011", "Kaseikyo", 37000, 432, {"1,-1", "1,-3"}, 1);
    auto* f = addFrame(v, 0, "Data", 0, true);
    lit(v, f, 0, "3456,-1728");
    par(v, f, 1, "V", 16);
    chk(v, f, 2, 4, "(1: XOR (1: SHR 4) XOR (1: SHR 8) XOR (1: SHR 12)) AND 15");
    par(v, f, 3, "G1", 4);
    par(v, f, 4, "G2", 4);
    par(v, f, 5, "F", 10);
    par(v, f, 6, "ID", 2);
    chk(v, f, 7, 4, "(2: XOR 4: XOR (5: SHR 4)) AND 15");
    chk(v, f, 8, 4, "(3: XOR 5: XOR (5: SHR 8) XOR (6: SHL 2)) AND 15");
    lit(v, f, 9, "432,-74736");
    TIRDecoding d;
    d.SetProtocol(&v);
    d.RepeatCount = 1;
    int64_t key = 0;
    for (auto _ : state) {
        d.SetParams({0x2002, 8, 0, key++ & 0x3FF, 0});
        benchmark::DoNotOptimize(d.Encode());
    }
}
BENCHMARK(BM_EncodeKaseikyoWithChecks);
