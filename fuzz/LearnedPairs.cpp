// Learned signals: packed mark/space pairs of any bytes unpacked and built into a
// protocol, or a whole learning of any durations on a fresh library.
// Input: mode byte, carrier (32 bits), then the packed bytes or the durations.
#include "FuzzProtocols.h"
#include "FuzzSupport.h"
#include "protocol/LearnedProtocol.h"

using namespace irt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz::FuzzInput in(Data, Size);
    const bool learn = in.Bool();
    const int32_t carrier = in.I32();
    if (learn) {
        const UserStrArray wave = fuzz::TakeWave(in, 400);
        TMyClientGsList lib;
        TInt64Arr values;
        const int32_t index = LearnProtocol(wave, carrier, lib, values);
        FUZZ_CHECK(index < int32_t(lib.size()));
        return 0;
    }
    const std::string bytes = in.Rest();
    TUnpackedPairs pairs;
    if (!UnpackPulsePairs(TSSByteArray(bytes.begin(), bytes.end()), pairs)) return 0;
    TProtocolEntry entry;
    if (!BuildLearnedTree(pairs, carrier, *entry.View)) return 0;
    DeriveEntryFacts(entry);
    TInt64Arr values;
    DecodeWithEntry(pairs.Wave, entry, values, carrier);
    return 0;
}
