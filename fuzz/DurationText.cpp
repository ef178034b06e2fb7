// Duration strings, digit ranges and digit strings as protocol records hold them.
// Input: radix, two width parts, the text.
#include "FuzzSupport.h"
#include "protocol/DurationText.h"
#include "protocol/RadixDigits.h"

using namespace irt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz::FuzzInput in(Data, Size);
    const uint8_t radix = uint8_t(in.Small(2, 36));
    const int32_t width = in.Small(0, 255) + in.Small(0, 45);
    const std::string text = in.Rest();

    UserStrArray list;
    bool ok;
    ParseIntList(text, ',', ok, list);
    if (ok) {
        // Every value written in decimal reads back as it was.
        std::string again;
        for (size_t i = 0; i < list.size(); ++i) again += (i ? "," : "") + std::to_string(list[i]);
        UserStrArray back;
        bool ok2;
        ParseIntList(again, ',', ok2, back);
        FUZZ_CHECK(ok2 && (back == list || list.empty()));
    }
    ParseDurations(text, list);
    int32_t lo, hi, count;
    if (ParseDigitRange(text, lo, hi)) FUZZ_CHECK(lo <= hi);
    TStrArray parts;
    SplitTrimmed(text, '|', parts);
    SplitUntrimmed(text, ',', parts);
    StripParens(text);

    bool radixOk;
    const int64_t value = RadixStrToInt(text, radix, &radixOk);
    if (radixOk) {
        // A value's digits in its own radix read back as the value.
        FUZZ_CHECK(RadixStrToInt(IntToRadixStr(radix, 0, value), radix) == value);
    }
    RadixStrToIntLsbFirst(text, radix);
    BinStrToInt(text);
    std::string digits;
    IntToRadixStr(radix, width, digits, value);
    FUZZ_CHECK(width == 0 || digits.size() == size_t(width));
    ExtractDigitRange(text, width, radix, count, value);
    ReverseDigitOrder(width, radix, false, value);
    IntToHexBits(uint8_t(width), width & 1, digits, value);
    return 0;
}
