/*
 * Holds a remote picture's hot spots as owned TSpot objects built from hot-map records, and
 * answers hit tests, lookups and coordinate mapping for them. Each TSpot keeps its shape as a flat
 * list of x,y pairs in picture pixels: two corners for rectangles and ellipses, any number of
 * vertices for polygons. Loading replaces every earlier spot with whatever records the loader
 * produced, even when it reports failure. Lookups scan in list order, so the first match wins.
 * MapPoints and ControlToPicture scale between picture pixels and a destination rectangle using
 * rounded integer division.
 */
#include "controls/HotSpots.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace irt {

namespace {

// Windows' MulDiv: rounded a * b / c; -1 when c is 0.
int32_t mulDiv(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return -1;
    int64_t p = a * b;
    // Rounds half away from zero: mulDiv(5,3,2) gives p=15 and q=(15+1)/2=8, and mulDiv(-5,3,2)
    // gives -8.
    int64_t q = (std::abs(p) + std::abs(c) / 2) / std::abs(c);
    return int32_t((p < 0) != (c < 0) ? -q : q);
}

bool insidePolygon(const std::vector<int32_t>& pts, double x, double y) {
    size_t n = pts.size() / 2;
    bool inside = false;
    // Even-odd crossing count: j trails i so the last vertex joins the first. Each edge that
    // straddles the line through y, and crosses it right of x, flips the result.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        double xi = pts[2 * i], yi = pts[2 * i + 1], xj = pts[2 * j], yj = pts[2 * j + 1];
        // The straddle test guarantees yi != yj, so the division never divides by zero.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

} // namespace

TSpot::TSpot(uint8_t Shape) {
    Rec.Shape = Shape;
    // Rectangles and ellipses start as two zero corners.
    if (Shape != THotSpotRecord::ShapePolygon) Rec.Points.assign(4, 0);
}

void TSpot::AssignSpot(const TSpot& Source) {
    // The spot keeps its own mask across the copy.
    bool hasMask = Rec.HasMask;
    TSpotMaskItem mask = Rec.Mask;
    Rec = Source.Rec;
    Rec.HasMask = hasMask;
    Rec.Mask = mask;
}

void TSpot::SetMaskItem(const TSpotMaskItem& Item) {
    // Zero flags mean no mask, and the item is reset to its default.
    Rec.HasMask = Item.Flags != 0;
    Rec.Mask = Rec.HasMask ? Item : TSpotMaskItem{};
}

bool TSpot::ContainsPoint(SpotPoint P) const {
    const auto& p = Rec.Points;
    // Pixels are tested at their centres, as a filled region covers them.
    double x = P.X + 0.5, y = P.Y + 0.5;
    switch (Rec.Shape) {
    case THotSpotRecord::ShapeRectangle:
        // Integer test, half-open on the right and bottom edges.
        return p.size() >= 4 && p[0] <= P.X && P.X < p[2] && p[1] <= P.Y && P.Y < p[3];
    case THotSpotRecord::ShapeEllipse: {
        if (p.size() < 4) return false;
        // For corners (0,0) and (10,6): rx=5, ry=3, centre (5,3). Pixel (9,3) is tested at
        // (9.5,3.5), giving 0.81+0.028 <= 1, so it is inside.
        double rx = (double(p[2]) - p[0]) / 2, ry = (double(p[3]) - p[1]) / 2;
        if (rx <= 0 || ry <= 0) return false;
        double dx = (x - (p[0] + rx)) / rx, dy = (y - (p[1] + ry)) / ry;
        return dx * dx + dy * dy <= 1.0;
    }
    default:
        // A polygon needs at least three vertices, that is six numbers.
        return p.size() >= 6 && insidePolygon(p, x, y);
    }
}

SpotRect TSpot::GetBounds() const {
    const auto& p = Rec.Points;
    if (Rec.Shape != THotSpotRecord::ShapePolygon)
        return p.size() >= 4 ? SpotRect{p[0], p[1], p[2], p[3]} : SpotRect{};
    if (p.size() < 6) return {};
    SpotRect r{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
               std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
    for (size_t i = 0; i + 1 < p.size(); i += 2) {
        r.Left = std::min(r.Left, p[i]);
        r.Right = std::max(r.Right, p[i]);
        r.Top = std::min(r.Top, p[i + 1]);
        r.Bottom = std::max(r.Bottom, p[i + 1]);
    }
    // Vertices all on one line give empty bounds. For (2,3),(8,3),(5,9), the result is Left 2, Top
    // 3, Right 9, Bottom 10.
    if (r.Left == r.Right || r.Top == r.Bottom) return {};
    // The filled region stops short of its right and bottom edge; its box is widened by one.
    r.Right += 1;
    r.Bottom += 1;
    return r;
}

std::vector<SpotPoint> TSpot::MapPoints(const SpotRect& Dest, int32_t PictureWidth, int32_t PictureHeight) const {
    std::vector<SpotPoint> out;
    // With a picture 200 wide drawn into a Dest 400 wide at Left 0, x=50 maps to 100. A zero
    // picture size yields -1 from mulDiv.
    for (size_t i = 0; i + 1 < Rec.Points.size(); i += 2)
        out.push_back({mulDiv(Rec.Points[i], Dest.Width(), PictureWidth) + Dest.Left,
                       mulDiv(Rec.Points[i + 1], Dest.Height(), PictureHeight) + Dest.Top});
    return out;
}

SpotPoint ControlToPicture(SpotPoint P, const SpotRect& Dest, int32_t PictureWidth, int32_t PictureHeight) {
    // The inverse of MapPoints. A zero-width or zero-height Dest gives -1 on that axis.
    return {mulDiv(P.X - Dest.Left, PictureWidth, Dest.Width()), mulDiv(P.Y - Dest.Top, PictureHeight, Dest.Height())};
}

void THotSpots::RemoveSpot(const TSpot* Spot) {
    auto it = std::find_if(Spots.begin(), Spots.end(), [&](const auto& s) { return s.get() == Spot; });
    // Erasing destroys the spot, so any raw pointer still held to it, such as THotImage's
    // hotSpot_, must be dropped first.
    if (it != Spots.end()) Spots.erase(it);
}

int32_t THotSpots::IndexOfPoint(SpotPoint P) const {
    for (size_t i = 0; i < Spots.size(); ++i)
        if (Spots[i]->Rec.Enabled != 0 && Spots[i]->ContainsPoint(P)) return int32_t(i);
    return -1;
}

int32_t THotSpots::IndexOfKey(int32_t KeyNumber) const {
    for (size_t i = 0; i < Spots.size(); ++i)
        if (Spots[i]->Rec.KeyNumber == KeyNumber) return int32_t(i);
    return -1;
}

int32_t THotSpots::IndexOf(const TSpot* Spot) const {
    for (size_t i = 0; i < Spots.size(); ++i)
        if (Spots[i].get() == Spot) return int32_t(i);
    return -1;
}

int32_t THotSpots::FindShiftSpot() const {
    for (size_t i = 0; i < Spots.size(); ++i)
        if (Spots[i]->Rec.Kind == THotSpotRecord::KindShift) return int32_t(i);
    return -1;
}

void THotSpots::takeRecords(THotSpotRecords& Recs) {
    Spots.clear();
    // Each record is moved into a fresh TSpot whose marks start at zero.
    for (auto& r : Recs) Spots.push_back(std::make_unique<TSpot>(std::move(r)));
}

bool THotSpots::LoadFromFile(const std::string& FileName) {
    THotSpotRecords recs;
    bool ok = LoadHotMapFile(FileName, recs);
    // The spot list is replaced even when loading fails, with whatever recs holds.
    takeRecords(recs);
    return ok;
}

bool THotSpots::LoadFromBytes(const Bytes& File) {
    THotSpotRecords recs;
    bool ok = ParseHotMap(File, recs);
    takeRecords(recs);
    return ok;
}

void THotSpots::ClampToPicture(int32_t Width, int32_t Height) {
    const int32_t limit[2] = {std::max(Width, 0), std::max(Height, 0)};
    for (auto& s : Spots)
        for (size_t i = 0; i < s->Rec.Points.size(); ++i) s->Rec.Points[i] = std::clamp(s->Rec.Points[i], 0, limit[i % 2]);
}

void THotSpots::Assign(const THotSpots& Source) {
    // Copies records only, so the spots are new objects and every mark starts at zero.
    THotSpotRecords recs = Source.Records();
    takeRecords(recs);
}

THotSpotRecords THotSpots::Records() const {
    THotSpotRecords out;
    for (const auto& s : Spots) out.push_back(s->Rec);
    return out;
}

} // namespace irt
