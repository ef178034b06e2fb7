// The readable alias list of the data tool: any text parses or is refused, and
// the alias file written from it reads back equal.
#include "FuzzSupport.h"
#include "codedata/KeyAliases.h"
#include "lib/KeyAliasText.h"

using namespace irt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TIRKeyNameItem items;
    std::string error;
    if (!ParseKeyAliasText(fuzz::AsText(Data, Size), items, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    const std::string path = fuzz::ScratchFolder() + "KeyCareText.bin";
    FUZZ_CHECK(WriteKeyAliasFile(path, items));
    TIRKeyNameItem back;
    FUZZ_CHECK(ReadKeyAliasFile(path, back));
    FUZZ_CHECK(back == items);
    return 0;
}
