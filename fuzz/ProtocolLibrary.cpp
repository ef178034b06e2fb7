// Decompressed protocol library content: the loader must refuse or read any bytes,
// and what it reads must write back to content that reads the same.
#include "FuzzSupport.h"
#include "lib/LibraryWriter.h"
#include "protocol/ProtocolLibrary.h"

using namespace irt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const Bytes content(Data, Data + Size);
    TMyClientGsList lib;
    if (ReadProtocolLibraryContent(content, false, lib) != LibOk) return 0;
    LibraryFileOptions options;
    options.WithCheck = true;
    const Bytes written = BuildLibraryContent(lib, options);
    TMyClientGsList again;
    FUZZ_CHECK(ReadProtocolLibraryContent(written, true, again) == LibOk);
    FUZZ_CHECK(again.size() == lib.size());
    for (size_t i = 0; i < lib.size(); ++i) {
        FUZZ_CHECK(WriteProtocolBlob(*again[i].View) == WriteProtocolBlob(*lib[i].View));
        FUZZ_CHECK(again[i].Name.view() == lib[i].Name.view());
        FUZZ_CHECK(again[i].Usable == lib[i].Usable);
    }
    FUZZ_CHECK(BuildLibraryContent(again, options) == written);
    return 0;
}
