// Key-name sets "data\keyname.ini" of any content, and the look-ups over them.
#include "FuzzSupport.h"
#include "codedata/KeyNameSets.h"

using namespace irt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    // The loader is given the scratch folder and reads data/keyname.ini below it.
    fuzz::WriteScratchFile("data/keyname.ini", Data, Size);
    LoadKeyNameSets(fuzz::ScratchFolder());
    for (const auto& set : KeyNameSets) FUZZ_CHECK(set.Names.size() == size_t(KeyNameSetSize));
    // Set indices run from -1 to one past the last set, so both out-of-range sides are tried; key
    // indices follow as -7, 0, 7.
    for (int32_t s = -1; s <= int32_t(KeyNameSets.size()); ++s) GetSetKeyName(s, s * 7);
    const std::string text = std::string(fuzz::AsText(Data, Size).substr(0, 64));
    FindKeyNameSet(text);
    // Size % 90 - 2 spans -2 to 87, so negative positions get probed too.
    IsKeyNameAt(text, int32_t(Size % 90) - 2);
    return 0;
}
