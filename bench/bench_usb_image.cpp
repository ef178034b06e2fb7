/*
 * Times building a full USB-family remote image from one fixed code set and decoding that image
 * again, both against the shipped protocol library. fullCodeSet makes the code set every time it
 * is called. The build benchmark rebuilds the image into info.Image on each iteration and reports
 * its size. The read benchmark builds once before timing, then decodes into a new code set on each
 * iteration.
 */
#include <benchmark/benchmark.h>

#include <random>

#include "BenchFixtures.h"
#include "codedata/CodeSet.h"
#include "codedata/ModelFile.h"
#include "device/UsbImageBuilder.h"
#include "device/UsbImageReader.h"
#include "protocol/ProtocolLibrary.h"

using namespace irt;

namespace {

TMyClientGsList& library() { return irt::bench::ShippedLibrary(); }

// A six-page USB-family remote of 56 keys with every slot of every page holding
// a key of one of several protocols.
TCurrCodeInfo fullCodeSet() {
    TMyModelRecord m = irt::bench::FullModel(1, 6, 56);
    TCurrCodeInfo info;
    info.ApplyModelFrame(m);
    TMyClientGsList& lib = library();
    const char* pids[] = {"PID0001", "PID0019", "PID0043", "PID0011", "PID0005", "PID0047"};
    // A fixed seed makes every call produce the same key values, so runs can be compared.
    std::mt19937 rng(1);
    for (int32_t p = 0; p < 6; ++p) {
        info.CodeId[size_t(p)] = -1;
        info.Source[size_t(p)] = 2;
        // Looked up once per page, so every slot of page p carries the same protocol and PID.
        int32_t index = FindProtocolIndexIn(lib, pids[p]);
        for (TSrcKeyInfo& s : info.KeySlots[size_t(p)]) {
            s.ProtocolIndex = index;
            s.PID = pids[p];
            // Only the first two values vary: 0 to 31 and 0 to 63 after masking.
            s.Params = {int64_t(rng() & 0x1F), int64_t(rng() & 0x3F), 0, 0, 0, 0, 0, 0};
        }
    }
    return info;
}

void BM_BuildFullUsbImage(benchmark::State& state) {
    // Built outside the loop, so only the image build is timed.
    TCurrCodeInfo info = fullCodeSet();
    TUsbBuildError error;
    for (auto _ : state) {
        if (!BuildUsbRemoteImage(info, library(), error)) state.SkipWithError(error.Text.c_str());
        benchmark::DoNotOptimize(info.Image.data());
    }
    // Read after the loop from the last build's image.
    state.counters["bytes"] = double(info.Image.size());
}
BENCHMARK(BM_BuildFullUsbImage)->Unit(benchmark::kMillisecond);

void BM_ReadFullUsbImage(benchmark::State& state) {
    TCurrCodeInfo info = fullCodeSet();
    TUsbBuildError error;
    // The image is built once here, before timing starts; the loop reads this same image every
    // time.
    if (!BuildUsbRemoteImage(info, library(), error)) state.SkipWithError(error.Text.c_str());
    for (auto _ : state) {
        // A new code set is made on every iteration so each read starts from the model frame
        // alone; building it is part of the timed cost.
        TCurrCodeInfo out = fullCodeSet();
        benchmark::DoNotOptimize(ReadUsbRemoteImage(info.Image, out, library(), {}));
    }
}
BENCHMARK(BM_ReadFullUsbImage)->Unit(benchmark::kMillisecond);

} // namespace
