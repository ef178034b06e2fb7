#pragma once
// The hot-map file of a remote model ("data\ModelXXXX.hmt"): the clickable key
// areas of the model's picture. Reading checks every length and count against
// the bytes present; a damaged file is a failed read, never a partial one.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ByteIO.h"

namespace irt {

// Overlay positions of a spot inside the mask picture (carried, not drawn).
struct TSpotMaskItem {
    static constexpr size_t OffsetsSize = 16;
    uint8_t Flags = 0; // bit 0: overlay for the normal state, bit 1: for the pressed state
    std::array<int32_t, 4> Offsets{}; // x, y of the normal state; x, y of the pressed state
    bool operator==(const TSpotMaskItem&) const = default;
};

// One hot spot as the file stores it.
struct THotSpotRecord {
    enum : uint8_t { ShapePolygon = 0, ShapeRectangle = 1, ShapeEllipse = 2 };
    enum : int32_t { KindKey = 0, KindShift = 1, KindSecondSet = 2, KindInert = 3 };
    uint8_t Shape = ShapePolygon;
    // Polygon: x, y pairs; rectangle and ellipse: Left, Top, Right, Bottom.
    std::vector<int32_t> Points;
    int32_t KeyNumber = 0;
    int32_t Kind = KindKey;
    uint32_t Color = 0x0000FF00;      // lime, 0x00BBGGRR
    uint32_t ShiftColor = 0x00FF00FF; // fuchsia
    uint8_t Enabled = 1;
    std::string Hint; // 8-bit text as stored
    bool HasMask = false;
    TSpotMaskItem Mask;
    bool operator==(const THotSpotRecord&) const = default;
};
using THotSpotRecords = std::vector<THotSpotRecord>;

// Largest hot-map file read (a real one is a few kilobytes).
constexpr size_t MaxHotMapFileSize = 4u << 20;

// The spot list and optional mask section after the magic: the "Spots" body
// (old layout: count N, N polygon records; new layout: 0, count, records with
// shapes) and then "MASK". False, with Spots emptied, for damaged data.
bool ParseHotSpotBody(ByteReader& r, THotSpotRecords& Spots);
// A whole hot-map file: magic "HMAP" or "HMAp", then the body.
bool ParseHotMap(const Bytes& File, THotSpotRecords& Spots);
bool LoadHotMapFile(const std::string& Path, THotSpotRecords& Spots);

// The "Spots" body in the new layout: 0, the count, the records with shapes.
void WriteHotSpots(ByteWriter& w, const THotSpotRecords& Spots);
// The "MaskItems" body (nothing when no spot has a mask item).
void WriteHotSpotMasks(ByteWriter& w, const THotSpotRecords& Spots);
// A whole file: "HMAP", the spots in the new layout, the mask section when any.
Bytes WriteHotMap(const THotSpotRecords& Spots);
bool SaveHotMapFile(const std::string& Path, const THotSpotRecords& Spots);

} // namespace irt
