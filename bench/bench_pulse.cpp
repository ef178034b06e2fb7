/*
 * Times two duration helpers. One parses a comma-separated string that mixes signed numbers with
 * "$1F" and "x" entries. The other runs MergedPeriods over 200 durations that alternate a 5600
 * mark with spaces of -5600 and -16900.
 */
#include <benchmark/benchmark.h>

#include "protocol/DurationText.h"
#include "protocol/PulseShape.h"

using namespace irt;

static void BM_ParseDurationString(benchmark::State& state) {
    for (auto _ : state) {
        UserStrArray list;
        benchmark::DoNotOptimize(ParseDurations("9000,-4500,560,-560,560,-1690,$1F,x", list));
    }
}
BENCHMARK(BM_ParseDurationString);

static void BM_MergedPeriods(benchmark::State& state) {
    UserStrArray capture;
    for (int i = 0; i < 100; ++i) {
        capture.push_back(5600);
        capture.push_back(i % 2 ? -16900 : -5600);
    }
    for (auto _ : state) {
        UserStrArray periods;
        MergedPeriods(capture, int32_t(capture.size()), periods);
        benchmark::DoNotOptimize(periods.data());
    }
}
BENCHMARK(BM_MergedPeriods);
