#pragma once
// The hot spots of a remote picture: clickable key areas in picture pixels, with
// their hit tests. Plain C++; the picture control draws them.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codedata/HotMapFile.h"

namespace irt {

struct SpotPoint {
    int32_t X = 0, Y = 0;
};
struct SpotRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    bool operator==(const SpotRect&) const = default;
};

class TSpot {
public:
    explicit TSpot(uint8_t Shape = THotSpotRecord::ShapePolygon);
    explicit TSpot(THotSpotRecord Rec) : Rec(std::move(Rec)) {}

    THotSpotRecord Rec;
    std::array<uint8_t, 2> Marks{}; // tick per shift state: 0 normal, 1 shift

    // Copies the shape and properties, not the marks and not the mask item.
    void AssignSpot(const TSpot& Source);
    void SetMaskItem(const TSpotMaskItem& Item);
    // Picture coordinates. A rectangle holds Left <= x < Right and Top <= y < Bottom;
    // a polygon is filled with the alternate (even-odd) rule; an ellipse is inscribed
    // in its rectangle.
    bool ContainsPoint(SpotPoint P) const;
    // The rectangle the spot covers; an empty rectangle for a polygon without points.
    SpotRect GetBounds() const;
    // Every point in control coordinates for a picture drawn into Dest.
    std::vector<SpotPoint> MapPoints(const SpotRect& Dest, int32_t PictureWidth, int32_t PictureHeight) const;
};

class THotSpots {
public:
    void Clear() { Spots.clear(); }
    int32_t GetCount() const { return int32_t(Spots.size()); }
    TSpot* GetSpot(int32_t i) const { return i >= 0 && i < GetCount() ? Spots[size_t(i)].get() : nullptr; }
    void AddSpot(std::unique_ptr<TSpot> Spot) { Spots.push_back(std::move(Spot)); }
    void RemoveSpot(const TSpot* Spot);
    // First enabled spot, in list order, that contains P; -1 none.
    int32_t IndexOfPoint(SpotPoint P) const;
    TSpot* SpotAtPoint(SpotPoint P) const { return GetSpot(IndexOfPoint(P)); }
    int32_t IndexOfKey(int32_t KeyNumber) const;
    int32_t IndexOf(const TSpot* Spot) const;
    // Index of the first shift toggle; -1 none.
    int32_t FindShiftSpot() const;
    // False, with no spots, for a missing or damaged file.
    bool LoadFromFile(const std::string& FileName);
    bool LoadFromBytes(const Bytes& File);
    // Holds every spot to a picture of that size: a file's spots may reach far
    // beyond it, up to coordinates whose sizes no 32-bit integer holds.
    void ClampToPicture(int32_t Width, int32_t Height);
    void Assign(const THotSpots& Source);
    THotSpotRecords Records() const;

private:
    void takeRecords(THotSpotRecords& Recs);
    std::vector<std::unique_ptr<TSpot>> Spots;
};

// A control point to picture coordinates for a picture drawn into Dest.
SpotPoint ControlToPicture(SpotPoint P, const SpotRect& Dest, int32_t PictureWidth, int32_t PictureHeight);

} // namespace irt
