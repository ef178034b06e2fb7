// Readable protocol sources of the data tool: any text parses or is refused with
// messages, and what parses encodes without harm.
#include "FuzzProtocols.h"
#include "FuzzSupport.h"
#include "lib/ProtocolSource.h"

using namespace irt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    // The source text, then after a NUL byte the encoding settings.
    const std::string_view input = fuzz::AsText(Data, Size);
    const size_t nul = std::min(input.find('\0'), input.size());
    const std::string text(input.substr(0, nul));
    const std::string tail(input.substr(std::min(nul + 1, input.size())));
    ProtocolSourceEntries entries;
    std::vector<std::string> errors;
    if (!ParseProtocolSource(text, "fuzz.txt", entries, errors)) {
        FUZZ_CHECK(entries.empty() && !errors.empty());
        return 0;
    }
    TIRDecoding decoder;
    for (auto& s : entries) {
        TProtocolEntry entry;
        *entry.View = s.View;
        DeriveEntryFacts(entry);
        const Bytes blob = WriteProtocolBlob(*entry.View);
        TMyTeeView back;
        FUZZ_CHECK(ReadProtocolBlob(blob.data(), blob.size(), back));
        if (!entry.Usable) continue;
        fuzz::FuzzInput values(reinterpret_cast<const uint8_t*>(tail.data()), tail.size());
        fuzz::EncodeWithInput(decoder, *entry.View, values);
    }
    return 0;
}
