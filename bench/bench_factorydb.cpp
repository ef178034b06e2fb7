// The factory database: loading a generated database of 10,000 remotes with
// 30 keys each, and looking up remotes by id and by their four-digit code
// number. Targets: a load under 100 ms, one lookup under 10 us.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "codedata/CodeNumbers.h"
#include "codedata/FactoryDatabase.h"
#include "lib/FactoryDbWriter.h"

using namespace irt;

namespace {

// Ten thousand remotes, each with 30 keys; each lookup benchmark iteration runs 1000 lookups.
constexpr int32_t RemoteCount = 10000;
constexpr int KeysPerRemote = 30;
constexpr int Lookups = 1000;

// Writes both files once into a folder named after the process id; the destructor removes that
// folder.
struct GeneratedFiles {
    std::string keys, index;
    GeneratedFiles() {
        const auto dir = std::filesystem::temp_directory_path() / ("irt-bench-factory-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        keys = (dir / "keysData.rif").string();
        index = (dir / "remote.db").string();
        // The fixed seed makes the key values the same on every run.
        std::mt19937 rng(7);
        TKeysDataGroups groups(10);
        TMDFYFile db;
        for (int t = 0; t < 10; ++t) db.DeviceTypes.push_back({ShortString<8>("TYPE" + std::to_string(t))});
        for (int32_t id = 0; id < RemoteCount; ++id) {
            TLFURmtorKeyDataItems items(KeysPerRemote);
            for (int k = 0; k < KeysPerRemote; ++k) {
                // PIDs cycle through PID0001..PID0009 by k % 9: key 10 gets PID0002.
                items[size_t(k)].PID = "PID000" + std::to_string(1 + k % 9);
                items[size_t(k)].KeyId = uint8_t(k);
                for (size_t v = 0; v < 3; ++v) items[size_t(k)].Values[v] = uint32_t(rng() & 0xFF);
            }
            groups[size_t(id % 10)].Entries.push_back(WriteRemoteBlob(id, items));
            // A brand opens every 20 ids, 500 in all, and records its first id; Brands.size() - 1
            // below is that brand.
            if (id % 20 == 0) db.Brands.push_back({ShortString<28>("Brand " + std::to_string(id / 20)), id});
            db.Models.push_back({int32_t(db.Brands.size()) - 1, ShortString<48>("Model " + std::to_string(id)),
                                 uint16_t(id % 10), uint16_t(id)});
        }
        SaveKeysDataFile(keys, groups);
        SaveRemoteDbFile(index, db);
    }
    // The folder is recovered as the parent of the keys file.
    ~GeneratedFiles() { std::filesystem::remove_all(std::filesystem::path(keys).parent_path()); }
};

const GeneratedFiles& files() {
    static const GeneratedFiles f;
    return f;
}

// Loaded once on first use and shared by both lookup benchmarks, so loading is not counted in
// their times.
const TFactoryDatabase& loaded() {
    static TFactoryDatabase db = [] {
        TFactoryDatabase d;
        d.LoadKeysData(files().keys);
        d.LoadRemoteDb(files().index);
        return d;
    }();
    return db;
}

// With seed 11, every call yields the same 1000 ids in [0, 9999], so both lookup benchmarks query
// the same remotes.
std::vector<int32_t> lookupIds() {
    std::mt19937 rng(11);
    std::vector<int32_t> ids(Lookups);
    for (int32_t& id : ids) id = int32_t(rng() % RemoteCount);
    return ids;
}

void BM_LoadFactoryDatabase(benchmark::State& state) {
    // Generates the files before the loop, so writing them is not counted in the first iteration.
    files();
    for (auto _ : state) {
        TFactoryDatabase db;
        // A failed load, or an id count other than 10,000, marks the run as an error.
        if (db.LoadKeysData(files().keys) != KeysDataOk || db.LoadRemoteDb(files().index) != RemoteDbOk ||
            db.RemoteIds().size() != size_t(RemoteCount))
            state.SkipWithError("the generated database does not load");
        benchmark::DoNotOptimize(db);
    }
}
BENCHMARK(BM_LoadFactoryDatabase)->Unit(benchmark::kMillisecond);

void BM_LookupById(benchmark::State& state) {
    const TFactoryDatabase& db = loaded();
    const std::vector<int32_t> ids = lookupIds();
    for (auto _ : state) {
        for (int32_t id : ids) {
            TLFURmtorKeyDataItems items;
            db.LoadRemoteKeys(id, items);
            benchmark::DoNotOptimize(items);
        }
    }
    // Reports the rate of single lookups, iterations × 1000.
    state.SetItemsProcessed(state.iterations() * Lookups);
}
BENCHMARK(BM_LookupById)->Unit(benchmark::kMicrosecond);

void BM_LookupByCodeNumber(benchmark::State& state) {
    const TFactoryDatabase& db = loaded();
    std::vector<std::string> texts;
    for (int32_t id : lookupIds()) {
        char text[8];
        // The code text is the device type character for id % 10 followed by the display number
        // padded to four digits.
        std::snprintf(text, sizeof text, "%c%04d", DeviceTypeCodeChar(id % 10), CodeIdToDisplayNumber(id));
        texts.push_back(text);
    }
    for (auto _ : state) {
        for (const std::string& text : texts) {
            // The found index is mapped back to an id through RemoteIds before the keys are
            // loaded, so the search and the load are timed together.
            const int32_t index = db.FindRemoteByCodeText(text);
            TLFURmtorKeyDataItems items;
            db.LoadRemoteKeys(db.RemoteIds()[size_t(index)], items);
            benchmark::DoNotOptimize(items);
        }
    }
    state.SetItemsProcessed(state.iterations() * Lookups);
}
BENCHMARK(BM_LookupByCodeNumber)->Unit(benchmark::kMicrosecond);

} // namespace
