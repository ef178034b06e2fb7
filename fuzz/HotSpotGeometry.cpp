// The hot spots of a remote picture as the picture control takes them from a
// hot-map file: loaded, held to the picture, then hit-tested, bounded and mapped
// to the control. Bytes 0..3 give the picture's width and height, bytes 4..7 the
// control's (16 bits each, little-endian); the rest is the hot-map file. Any
// bytes give no crash, no overflow and no over-read; every spot stays inside the
// picture, a point a spot contains lies inside its bounds, and mapped points land
// inside the control's rectangle and map back into the picture.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "controls/HotSpots.h"

using namespace irt;

namespace {

int32_t u16(const uint8_t* p) { return int32_t(p[0] | p[1] << 8); }

bool inside(const SpotRect& r, SpotPoint p) { return r.Left <= p.X && p.X < r.Right && r.Top <= p.Y && p.Y < r.Bottom; }

// Points around and inside a spot's bounds, where its edges are.
std::vector<SpotPoint> probes(const SpotRect& b) {
    std::vector<SpotPoint> out;
    const int32_t xs[] = {b.Left - 1, b.Left, b.Left + b.Width() / 2, b.Right - 1, b.Right};
    const int32_t ys[] = {b.Top - 1, b.Top, b.Top + b.Height() / 2, b.Bottom - 1, b.Bottom};
    for (int32_t x : xs)
        for (int32_t y : ys) out.push_back({x, y});
    return out;
}

void checkSpot(const TSpot& s, int32_t W, int32_t H, const SpotRect& Dest) {
    for (size_t i = 0; i < s.Rec.Points.size(); ++i) FUZZ_CHECK(s.Rec.Points[i] >= 0 && s.Rec.Points[i] <= (i % 2 ? H : W));
    const SpotRect b = s.GetBounds();
    // A polygon's box reaches one past its last point.
    FUZZ_CHECK(b.Left >= 0 && b.Top >= 0 && b.Right <= W + 1 && b.Bottom <= H + 1);
    for (SpotPoint p : probes(b))
        if (s.ContainsPoint(p)) FUZZ_CHECK(inside(b, p));
    if (W <= 0 || H <= 0 || Dest.Width() <= 0 || Dest.Height() <= 0) return;
    for (SpotPoint m : s.MapPoints(Dest, W, H)) {
        FUZZ_CHECK(m.X >= Dest.Left && m.X <= Dest.Right && m.Y >= Dest.Top && m.Y <= Dest.Bottom);
        const SpotPoint back = ControlToPicture(m, Dest, W, H);
        FUZZ_CHECK(back.X >= 0 && back.X <= W && back.Y >= 0 && back.Y <= H);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 8 || Size > MaxHotMapFileSize) return 0;
    const int32_t w = u16(Data), h = u16(Data + 2);
    const SpotRect dest{0, 0, u16(Data + 4), u16(Data + 6)};
    THotSpots spots;
    if (!spots.LoadFromBytes(Bytes(Data + 8, Data + Size))) {
        FUZZ_CHECK(spots.GetCount() == 0);
        return 0;
    }
    spots.ClampToPicture(w, h);
    for (int32_t i = 0; i < spots.GetCount(); ++i) checkSpot(*spots.GetSpot(i), w, h, dest);
    // A hit is an enabled spot that contains the point.
    for (SpotPoint p : probes({0, 0, w, h})) {
        const int32_t hit = spots.IndexOfPoint(p);
        FUZZ_CHECK(hit >= -1 && hit < spots.GetCount());
        if (hit >= 0) FUZZ_CHECK(spots.GetSpot(hit)->Rec.Enabled != 0 && spots.GetSpot(hit)->ContainsPoint(p));
    }
    const int32_t shift = spots.FindShiftSpot();
    FUZZ_CHECK(shift == -1 || spots.GetSpot(shift)->Rec.Kind == THotSpotRecord::KindShift);
    // What the control holds writes back as it was read.
    THotSpotRecords again;
    FUZZ_CHECK(ParseHotMap(WriteHotMap(spots.Records()), again) && again == spots.Records());
    return 0;
}
