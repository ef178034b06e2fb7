// The key-name library: any bytes read; what is read writes back to bytes that read equal.
#include "FuzzSupport.h"
#include "codedata/KeyNameLibrary.h"

using namespace irt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const Bytes file(Data, Data + Size);
    TKeyNameItemsG names = ReadKeyNameLibraryBytes(file);
    FUZZ_CHECK(names.size() == Size / KeyNameRecordSize);
    FUZZ_CHECK(ReadKeyNameLibraryBytes(WriteKeyNameLibraryBytes(names)) == names);
    if (!names.empty()) AddToLibrary(names, names.front() + "X");
    return 0;
}
