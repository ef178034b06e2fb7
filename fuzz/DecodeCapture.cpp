// Decoding any captured durations, with or without carrier, against sample protocols.
// Input: protocol, MaxRepeat, gap mode, carrier flag, tolerance (percent), durations.
#include "FuzzProtocols.h"
#include "protocol/SignalSearch.h"

using namespace irt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz::FuzzInput in(Data, Size);
    TMyClientGsList& lib = fuzz::SampleLibrary();
    TProtocolEntry& entry = lib[size_t(in.U8()) % lib.size()];
    TIRDecoding decoder;
    decoder.MaxRepeat = in.Small(-1, 6);
    decoder.GapMode = in.Bool();
    const bool hasCarrier = in.Bool();
    const float tol = float(in.U8()) / 100.0f;
    const UserStrArray capture = fuzz::TakeWave(in);
    decoder.SetProtocol(entry.View.get());
    TTrueParaArray params;
    const UserStrArray periods = hasCarrier ? UserStrArray{} : CapturePeriods(capture, 0);
    decoder.Decode(capture, periods, tol, tol, 0.8f, params, hasCarrier, entry.SpaceFirst, entry.LeadGap,
                   entry.MarkFirst);
    return 0;
}
