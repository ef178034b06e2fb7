// Capture text of the data tool: carrier and signed microseconds per line.
#include "FuzzSupport.h"
#include "lib/CaptureText.h"

using namespace irt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::vector<TCaptureText> captures;
    std::string error;
    if (!ParseCaptureText(fuzz::AsText(Data, Size), captures, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    for (const auto& c : captures) {
        FUZZ_CHECK(!c.Wave.empty());
        for (int32_t v : c.Wave) FUZZ_CHECK(v != 0);
        // Written back as text, a capture reads the same.
        std::string line = std::to_string(c.Carrier);
        for (int32_t v : c.Wave) line += " " + std::to_string(v / 10);
        TCaptureText again;
        FUZZ_CHECK(ParseCaptureLine(line, again, error));
        FUZZ_CHECK(again.Carrier == c.Carrier && again.Wave == c.Wave);
        AsReceived(c.Wave);
    }
    return 0;
}
