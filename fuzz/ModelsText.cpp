// The readable model list of the data tool: any text parses or is refused, and
// the model file built from it reads back as the models parsed.
#include "FuzzSupport.h"
#include "codedata/ModelFile.h"
#include "lib/ModelsText.h"

using namespace irt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view text = fuzz::AsText(Data, Size);
    TMyModelRecords models;
    std::string error;
    if (!ParseModelsText(text, models, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    Bytes file;
    FUZZ_CHECK(BuildModelFileFromText(text, file, error));
    TMyModelRecords back;
    FUZZ_CHECK(ParseModelFile(file, back));
    FUZZ_CHECK(back == models);
    return 0;
}
