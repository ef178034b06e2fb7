/*
 * Times building, and reading back, the IR image of a full four-page remote. fullCodeSet fills
 * every key slot with a protocol from the shipped library and seeded random parameters.
 * BM_BuildFullIrImage builds the image into info.Image on each iteration. BM_ReadFullIrImage
 * builds the image once, then reads it into a cleared code set on each iteration.
 */
#include <benchmark/benchmark.h>

#include <random>

#include "BenchFixtures.h"
#include "codedata/CodeSet.h"
#include "codedata/ModelFile.h"
#include "device/IrImageBuilder.h"
#include "device/IrImageReader.h"
#include "protocol/ProtocolLibrary.h"

using namespace irt;

namespace {

TMyClientGsList& library() { return irt::bench::ShippedLibrary(); }

// A four-page IR-family remote with all 56 key codes, every slot of every page
// holding a key; each page mixes several protocols.
TCurrCodeInfo fullCodeSet() {
    TMyModelRecord m = irt::bench::FullModel(0, 4, 56);
    m.ChipType = 1;
    TCurrCodeInfo info;
    info.ApplyModelFrame(m);
    TMyClientGsList& lib = library();
    const char* pids[] = {"PID0001", "PID0019", "PID0043", "PID0011", "PID0005", "PID0047", "PID0051", "PID0012"};
    std::mt19937 rng(1);
    for (int32_t p = 0; p < 4; ++p) {
        info.CodeId[size_t(p)] = -1;
        info.Source[size_t(p)] = 2;
        info.Brand[size_t(p)] = "Brand";
        info.Model[size_t(p)] = "Model";
        for (size_t s = 0; s < info.KeySlots[size_t(p)].size(); ++s) {
            TSrcKeyInfo& slot = info.KeySlots[size_t(p)][s];
            // Each page alternates two PIDs by slot parity: page 2 uses pids[4] and pids[5], so
            // PID0005 and PID0047.
            const char* pid = pids[(size_t(p) * 2 + s % 2)];
            slot.ProtocolIndex = FindProtocolIndexIn(lib, pid);
            slot.PID = pid;
            // The masks keep the first parameter below 32 and the next two below 64; seed 1 gives
            // the same set on every run.
            slot.Params = {int64_t(rng() & 0x1F), int64_t(rng() & 0x3F), int64_t(rng() & 0x3F), 0, 0, 0, 0, 0};
        }
    }
    return info;
}

void BM_BuildFullIrImage(benchmark::State& state) {
    TCurrCodeInfo info = fullCodeSet();
    for (auto _ : state) {
        TIrBuildResult r = BuildIrRemoteImage(info, library(), IrImageDecoder());
        if (!r.ok()) state.SkipWithError(r.Reason.c_str());
        benchmark::DoNotOptimize(info.Image.data());
    }
    // Reports the size of the image from the last build.
    state.counters["bytes"] = double(info.Image.size());
}
BENCHMARK(BM_BuildFullIrImage)->Unit(benchmark::kMillisecond);

void BM_ReadFullIrImage(benchmark::State& state) {
    TCurrCodeInfo info = fullCodeSet();
    if (!BuildIrRemoteImage(info, library(), IrImageDecoder()).ok()) state.SkipWithError("build failed");
    for (auto _ : state) {
        // Rebuilding the code set here is part of the timed work.
        TCurrCodeInfo out = fullCodeSet();
        out.ClearAllPages();
        benchmark::DoNotOptimize(ReadIrRemoteImage(info.Image, out, library(), {}));
    }
}
BENCHMARK(BM_ReadFullIrImage)->Unit(benchmark::kMillisecond);

} // namespace
