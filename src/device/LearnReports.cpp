#include "device/LearnReports.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "protocol/PulseShape.h"

namespace irt {

namespace {

uint32_t le(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// Rounded, and held to the 32-bit range: many counted cycles in a 1 us mark give a
// quotient no Integer holds.
int32_t roundDiv(long double num, long double den) {
    const long double q = std::nearbyint(num / den);
    if (!(q < 2147483647.0L)) return std::numeric_limits<int32_t>::max();
    if (!(q > -2147483648.0L)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(q);
}

// A learned signal shorter than this many mark/space pairs is noise in either layout.
constexpr size_t kMinLearnedPairs = 3;

// Longest duration (1/18 us) that the signed 32-bit pulse list holds.
constexpr uint64_t kMaxPacked = uint64_t(std::numeric_limits<int32_t>::max());

// One duration of 7-bit groups, least significant first; false when it runs to
// End, takes more than five groups or holds more than a 32-bit pulse list can carry.
bool readGroups(const uint8_t* Data, size_t& Pos, size_t End, uint64_t& Value) {
    Value = 0;
    for (int shift = 0; shift < 35 && Pos < End; shift += 7) {
        uint8_t g = Data[Pos++];
        Value |= uint64_t(g & 0x7F) << shift;
        if (Value > kMaxPacked) return false;
        if (!(g & 0x80)) return true;
    }
    return false;
}

// A report without a mark of any length carries no signal: a damaged one.
bool holdsMark(const UserStrArray& v) {
    return std::any_of(v.begin(), v.end(), [](int32_t d) { return d > 0; });
}

int32_t packedCarrier(const UserStrArray& v) {
    if (v.size() <= 8) return 0;
    int64_t s = 0;
    for (size_t i = 0; i < 8; ++i) s += std::abs(int64_t(v[i]));
    return s > 0 && s < 4320 ? roundDiv(72000000.0L, s) : 0;
}

} // namespace

bool IsLearnAcknowledgement(const uint8_t* Data, size_t Count, size_t ReportPayload) {
    return Count == ReportPayload && Count >= 3 && Data[0] == 0xAA && Data[1] == 0xF0 && Data[2] == 0x00;
}

size_t TimingReportSize(const uint8_t* Data, size_t Count) {
    if (Count < 4) return 0;
    size_t n = Data[2], c = Data[3];
    size_t indexBytes = (c + 1) / 2;
    return 8 * (n + 1 + (indexBytes + 7) / 8);
}

bool DecodeTimingReport(const uint8_t* Data, size_t Count, LearnedSignal& Out) {
    size_t need = TimingReportSize(Data, Count);
    size_t n = Count >= 4 ? Data[2] : 0, c = Count >= 4 ? Data[3] : 0;
    // The index stream must lie inside what arrived, whatever the size rule says.
    if (need == 0 || Count < need || Count < 8 * (n + 1) + (c + 1) / 2) return false;
    UserStrArray v;
    const uint8_t* index = Data + 8 * (n + 1);
    for (size_t k = 0; k < c; ++k) {
        size_t i = (index[k / 2] >> (k % 2 ? 4 : 0)) & 0x0F;
        if (i >= n) return false;
        const uint8_t* e = Data + 8 * (i + 1);
        v.push_back(roundDiv(le(e, 2), 3));
        v.push_back(-roundDiv(le(e + 2, 3), 3));
    }
    if (c < kMinLearnedPairs) return false;
    v.push_back(roundDiv(le(Data + 6, 2), 3));
    uint32_t cycles = le(Data + 4, 2);
    int32_t carrier = cycles == 0 || v[0] == 0 ? 0 : roundDiv(cycles * 1000000.0L, v[0]);
    if (carrier < 1000) v.back() = v[v.size() - 3];
    if (!holdsMark(v)) return false;
    for (int32_t& d : v) d *= 10;
    Out.Durations = std::move(v);
    Out.Carrier = carrier;
    return true;
}

size_t PackedReportEnd(const uint8_t* Data, size_t Count) { return Count < 6 ? 0 : le(Data + 4, 2); }

bool DecodePackedReport(const uint8_t* Data, size_t Count, LearnedSignal& Out) {
    if (Count < 6) return false;
    uint8_t kind = Data[1];
    size_t n = le(Data + 2, 2);
    size_t end = PackedReportEnd(Data, Count);
    if (end > Count || n / 2 < kMinLearnedPairs) return false;
    UserStrArray raw(kind == 4 ? n : n + 1, 0);
    size_t pos = 6;
    for (size_t i = 0; i < n; ++i) {
        uint64_t value;
        if (!readGroups(Data, pos, end, value)) return false;
        raw[i] = i % 2 ? -static_cast<int32_t>(value) : static_cast<int32_t>(value);
    }
    int32_t carrier = kind == 2 ? 38000 : packedCarrier(raw);
    UserStrArray folded;
    FoldCarrierGaps(raw, 18, folded);
    // The pair count held before the fold; zero-length pulses fold away, so what is
    // left must still hold a mark.
    if (!holdsMark(folded)) return false;
    for (int32_t& d : folded) d = roundDiv(d * 10.0L, 18);
    Out.Durations = std::move(folded);
    Out.Carrier = carrier;
    return true;
}

} // namespace irt
