// Identifying any captured durations at any carrier against sample protocols.
// Input: carrier (32 bits), durations.
#include "FuzzProtocols.h"
#include "codedata/SignalIdentify.h"

using namespace irt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz::FuzzInput in(Data, Size);
    const int32_t carrier = in.I32();
    const UserStrArray wave = fuzz::TakeWave(in, 300);
    TMyParamsListArr results;
    IdentifySignalIn(fuzz::SampleLibrary(), wave, carrier, results);
    return 0;
}
