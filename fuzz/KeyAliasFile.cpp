// Key-name alias files: any bytes read or are refused; what is read writes back
// to a file that reads equal, and the alias table works with what was read.
#include "FuzzSupport.h"
#include "codedata/KeyAliases.h"

using namespace irt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string path = fuzz::WriteScratchFile("KeyCare.bin", Data, Size);
    TIRKeyNameItem items;
    if (!ReadKeyAliasFile(path, items)) return 0;
    const std::string copy = fuzz::ScratchFolder() + "KeyCareCopy.bin";
    FUZZ_CHECK(WriteKeyAliasFile(copy, items));
    TIRKeyNameItem again;
    FUZZ_CHECK(ReadKeyAliasFile(copy, again));
    FUZZ_CHECK(again == items);
    KeyAliases.clear();
    for (const auto& item : items) MergeKeyAliasItem(item);
    for (const auto& item : items) {
        const int32_t at = FindKeyAliasItem(item.Names[0].view());
        if (at >= 0) NameInAliasItem(item.Names[1].view(), at);
    }
    return 0;
}
