// Check-element expressions: the evaluator on any text, with names answered.
#include "FuzzSupport.h"
#include "protocol/MyParser.h"

using namespace irt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view text = fuzz::AsText(Data, Size);
    TMyParser parser;
    parser.OnVariable = [](const std::string& Name, TExprValue& Value) {
        Value = int64_t(Name.size() * 37);
    };
    TExprValue result;
    const bool ok = parser.Evaluate(text, result);
    if (!ok) FUZZ_CHECK(!parser.LastError().empty());
    // A second evaluation (from the cached postfix form) gives the same.
    TExprValue again;
    FUZZ_CHECK(parser.Evaluate(text, again) == ok);
    int32_t value;
    parser.EvaluateInt32(text, value);
    TMyParser plain;
    plain.EvaluateInt32(text, value);
    return 0;
}
