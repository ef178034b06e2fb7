// Colour-scheme files: any bytes read without a crash or an over-read, and what
// reads back is written again unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "codedata/WaveColor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    irt::Bytes file(Data, Data + Size);
    irt::TIR_ColorHeader header;
    irt::TIR_ColorItems items;
    if (!irt::ParseColorItems(file, header, items)) return 0;
    irt::TIR_ColorHeader header2;
    irt::TIR_ColorItems items2;
    if (!irt::ParseColorItems(irt::WriteColorItems(header, items), header2, items2)) std::abort();
    // The creation time may be a NaN, which never equals itself: compare its bits.
    if (std::memcmp(&header.Created, &header2.Created, sizeof(double)) != 0) std::abort();
    header2.Created = header.Created;
    if (header.Author != header2.Author || header.Creator != header2.Creator ||
        header.CurrentItem != header2.CurrentItem || items2 != items)
        std::abort();
    return 0;
}
