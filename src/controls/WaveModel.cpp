/*
 * Holds a pulse train as signed level durations in tenths of a microsecond, plus a parallel vector
 * of cumulative end times. Time lookups, edge snapping and drawing can then read end times without
 * summing the levels again. A zoom level picks a division time from WaveZoomTable, which sets
 * Scale in pixels per tenth. PixelToTime and TimeToPixel convert between time and pixels around
 * Position and the left inset. The static text helpers format durations and ruler labels, and
 * CodeValuesText renders element spans in hex.
 */
#include "controls/WaveModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "protocol/RadixDigits.h"

namespace irt {

namespace {

int64_t nearest(long double v) { return int64_t(std::nearbyint(v)); }

// Tenths as a decimal without trailing zeros ("7.5", "5", "0.05") after dividing by Unit.
std::string decimalText(int64_t Value, int64_t Unit) {
    std::string out = Value < 0 ? "-" : "";
    Value = std::llabs(Value);
    out += std::to_string(Value / Unit);
    int64_t frac = Value % Unit;
    if (frac == 0) return out;
    out += '.';
    // Digits come out from the highest place down, and the loop stops once the remainder is zero,
    // which drops trailing zeros. For example, Value 5000 with Unit 10000 gives "0", then d=1000
    // emits '5' and the loop stops: "0.5".
    for (int64_t d = Unit / 10; d > 0 && frac > 0; d /= 10) {
        out += char('0' + frac / d);
        frac %= d;
    }
    return out;
}

} // namespace

void WaveModel::AddLevelTenths(int32_t Tenths) {
    Levels.push_back(Tenths);
    // TotalTime sums magnitudes, because the sign only tells mark from space.
    TotalTime += std::abs(int64_t(Tenths));
    // ends_ stays the same length as Levels; LevelEnd, LevelAtTime and SnapToEdge read it by level
    // index.
    ends_.push_back(TotalTime);
    // Adding a level clears any highlight.
    Highlighted = -1;
}

void WaveModel::AddLevel(int64_t DurationUs) {
    // Microseconds become tenths, clamped into the int32 range; for example, 562 us becomes 5620.
    AddLevelTenths(int32_t(std::clamp<int64_t>(DurationUs * 10, INT32_MIN + 1, INT32_MAX)));
}

void WaveModel::AddSpan(int32_t First, int32_t Last, int64_t Value, std::string_view Name, uint8_t BitCount,
                        uint8_t Number, uint8_t Kind) {
    TWaveSpitItem s;
    s.FirstIndex = First;
    s.LastIndex = Last;
    s.Value = Value;
    // Span names are cut to 12 characters.
    s.Name = std::string(Name.substr(0, 12));
    s.BitCount = BitCount;
    s.Number = Number;
    s.Kind = Kind;
    Spans.push_back(std::move(s));
}

// Zoom, scroll position, the A/B times and Highlighted are kept across a clear; only the train and
// the protocol facts are reset.
void WaveModel::ClearWave() {
    Levels.clear();
    ends_.clear();
    Spans.clear();
    TotalTime = 0;
    Number = 0;
    PID.clear();
    Name.clear();
    Carrier = -1;
}

bool WaveModel::SetZoomLevel(int32_t Level) {
    if (Level == ZoomLevel || Level < 0 || Level > WaveMaxZoomLevel) return false;
    ZoomLevel = Level;
    // Level 0 (50 tenths per division) gives Scale 1.0 pixel per tenth; level 11 (1000 tenths)
    // gives 0.05.
    Scale = double(WaveDivisionPixels) / WaveZoomTable[size_t(Level)];
    return true;
}

void WaveModel::ZoomAt(int32_t Level, int32_t X) {
    if (Level == ZoomLevel) return;
    // The time under X is taken before the scale changes, so the new Position can put that same
    // time back under X.
    int64_t t = PixelToTime(X);
    if (!SetZoomLevel(Level)) return;
    // A time more than 1000 tenths past the train's end is pulled back to just after the end.
    if (t > TotalTime + 1000) t = TotalTime + 10;
    // The time under the pointer stays under it.
    Position = std::max<int32_t>(TimeToPixel(t) + WaveLeftInset - X, 0);
}

int32_t WaveModel::PixelToTime(int32_t X) const {
    // Reverses ScreenX: it adds the scroll offset, removes the inset, divides by Scale and rounds
    // to the nearest tenth.
    return int32_t(nearest((long double)(X + Position - WaveLeftInset) / Scale));
}

int32_t WaveModel::TimeToPixel(int64_t T) const {
    // The result is clamped to half the int32 range, which leaves room for the inset and offset
    // that ScreenX adds.
    return int32_t(std::clamp<int64_t>(nearest((long double)T * Scale), INT32_MIN / 2, INT32_MAX / 2));
}

int64_t WaveModel::LevelEnd(size_t i) const { return i < ends_.size() ? ends_[i] : TotalTime; }

int32_t WaveModel::LevelAtTime(int64_t T) const {
    int64_t start = 0;
    for (size_t i = 0; i < ends_.size(); ++i) {
        // Boundaries are shared, so a time exactly on an edge belongs to the earlier level. A
        // negative time, a time past TotalTime or an empty train gives -1.
        if (start <= T && T <= ends_[i]) return int32_t(i);
        start = ends_[i];
    }
    return -1;
}

int64_t WaveModel::SnapToEdge(int64_t T) const {
    if (Levels.empty()) return T;
    int64_t best = 900000, result = T;
    // The edges are 0 and each cumulative end. Because they rise, the distance to T falls and then
    // grows, so the first edge that does not improve ends the search. Only an edge closer than
    // 900000 tenths can be chosen; otherwise T comes back unchanged.
    for (size_t k = 0; k <= ends_.size(); ++k) {
        int64_t edge = k == 0 ? 0 : ends_[k - 1];
        int64_t d = std::llabs(edge - T);
        if (d >= best) break;
        best = d;
        result = edge;
    }
    return result;
}

std::string WaveModel::DurationText(int64_t Tenths) {
    if (Tenths == 0) return "0";
    // Below 10000 tenths (1 ms) the text is in us, e.g. 75 gives "7.5us"; from 10000 on it is in
    // ms, e.g. 50000 gives "5ms".
    if (std::llabs(Tenths) < 10000) return decimalText(Tenths, 10) + "us";
    return decimalText(Tenths, 10000) + "ms";
}

std::string WaveModel::RulerLabel(int64_t Division, int32_t Level) {
    return DurationText(Division * WaveZoomTable[size_t(std::clamp(Level, 0, WaveMaxZoomLevel))]);
}

int32_t WaveModel::ScrollMax(int32_t Level) {
    return int32_t(nearest(50000000.0L / WaveZoomTable[size_t(std::clamp(Level, 0, WaveMaxZoomLevel))] * 80));
}

std::string WaveModel::CodeValuesText() const {
    std::string out;
    int32_t previous = -1;
    for (const auto& s : Spans) {
        // Elements without bits carry no value to show.
        if (s.Kind != TWaveSpitItem::KindElement || s.BitCount == 0) continue;
        // Only the first run of rising element numbers is shown; the first number that does not
        // rise ends the text.
        if (int32_t(s.Number) <= previous) break;
        previous = s.Number;
        std::string hex;
        IntToHexBits(s.BitCount, false, hex, s.Value);
        out += hex + " ";
    }
    return out;
}

} // namespace irt
