// Signal files of a Flipper-IRDB style collection, as the data tool reads them.
#include "FuzzSupport.h"
#include "lib/FlipperIrFile.h"

using namespace irt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::vector<FlipperSignal> signals;
    ParseFlipperText(fuzz::AsText(Data, Size), "f.ir", signals);
    for (const FlipperSignal& s : signals) {
        FUZZ_CHECK(!s.Name.empty() && s.File == "f.ir");
        // Marks come first and alternate with spaces.
        for (size_t i = 0; i < s.Data.size(); ++i) FUZZ_CHECK(i % 2 == 0 ? s.Data[i] >= 0 : s.Data[i] <= 0);
    }
    return 0;
}
