// One protocol's blob (tree text and records) from a library file: reading it,
// writing it back, encoding it with any values and decoding what it sent.
// Input: the blob, then 80 bytes of settings (decoder settings, encoding values).
#include "FuzzProtocols.h"
#include "FuzzSupport.h"

using namespace irt;

namespace {
constexpr size_t SettingsSize = 80;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const size_t blobSize = Size > SettingsSize ? Size - SettingsSize : 0;
    fuzz::FuzzInput in(Data + blobSize, Size - blobSize);
    TProtocolEntry entry;
    if (!ReadProtocolBlob(Data, blobSize, *entry.View)) return 0;

    const Bytes written = WriteProtocolBlob(*entry.View);
    TMyTeeView again;
    FUZZ_CHECK(ReadProtocolBlob(written.data(), written.size(), again));
    FUZZ_CHECK(WriteProtocolBlob(again) == written);

    DeriveEntryFacts(entry);
    if (!entry.Usable) return 0;
    TIRDecoding decoder;
    decoder.MaxRepeat = in.Small(1, 4);
    decoder.GapMode = in.Bool();
    if (fuzz::EncodeWithInput(decoder, *entry.View, in) != TIRDecoding::EncodeResult::Ok) return 0;
    const UserStrArray sent = decoder.Output();
    TTrueParaArray params;
    decoder.Decode(sent, {}, 0.2f, 0.2f, 0.8f, params, entry.View->RootRec()->Carrier > 1000, entry.SpaceFirst,
                   entry.LeadGap, entry.MarkFirst);
    return 0;
}
