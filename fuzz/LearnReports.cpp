// Learned-signal reports from the device: any bytes decode or are refused
// without a crash or an over-read, and what decodes is a plausible pulse list
// with at least one mark.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "device/HidReportDescriptor.h"
#include "device/LearnReports.h"

namespace {
bool holdsMark(const irt::UserStrArray& v) {
    return std::any_of(v.begin(), v.end(), [](int32_t d) { return d > 0; });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    irt::LearnedSignal s;
    if (irt::DecodeTimingReport(Data, Size, s)) {
        if (s.Durations.size() < 7 || s.Durations.size() % 2 == 0 || !holdsMark(s.Durations)) std::abort();
        for (size_t i = 0; i < s.Durations.size(); ++i)
            if (i % 2 ? s.Durations[i] > 0 : s.Durations[i] < 0) std::abort();
    }
    irt::LearnedSignal p;
    if (irt::DecodePackedReport(Data, Size, p) && (p.Carrier < 0 || !holdsMark(p.Durations))) std::abort();
    irt::IsLearnAcknowledgement(Data, Size, 8);
    irt::HidReportLengths len;
    irt::ParseReportDescriptor(Data, Size, len);
    return 0;
}
