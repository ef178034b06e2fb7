// Model files "data\model.RMF" in any layout: any bytes parse or are refused, and
// the records read write back (current layout) to a file that reads equal.
#include "FuzzSupport.h"
#include "codedata/ModelFile.h"
#include "lib/ModelFileWriter.h"

using namespace irt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const Bytes file(Data, Data + Size);
    TMyModelRecords records;
    if (!ParseModelFile(file, records)) return 0;
    for (const auto& r : records) {
        FUZZ_CHECK(r.KeyCount <= ModelKeyCapacity && r.PageCount <= ModelPageNameCount);
        FUZZ_CHECK(size_t(r.DataSize) == r.Data.size());
    }
    const Bytes written = WriteModelFile(records);
    TMyModelRecords again;
    FUZZ_CHECK(ParseModelFile(written, again));
    FUZZ_CHECK(again.size() == records.size());
    FUZZ_CHECK(WriteModelFile(again) == written);
    return 0;
}
