// Hot-map files: any bytes read without a crash or an over-read, and what reads
// back is written again unchanged in meaning.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "codedata/HotMapFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    irt::Bytes file(Data, Data + Size);
    irt::THotSpotRecords spots;
    if (!irt::ParseHotMap(file, spots)) {
        if (!spots.empty()) std::abort();
        return 0;
    }
    irt::THotSpotRecords again;
    if (!irt::ParseHotMap(irt::WriteHotMap(spots), again) || again != spots) std::abort();
    return 0;
}
