/*
 * Reads and writes hot-map files, the clickable key areas of a model's picture. ParseHotMap checks
 * the four-byte magic and hands a ByteReader to ParseHotSpotBody, which reads every spot with
 * readSpot and then the optional mask section with readMaskSection. Every count is checked against
 * the bytes left before anything is allocated. Any failure empties the spot list, so callers get
 * all spots or none. Writing always uses the new layout with explicit shapes, and adds the "MASK"
 * section only when some spot has a mask item.
 */
#include "codedata/HotMapFile.h"

#include <algorithm>
#include <cstring>

#include "platform/AtomicFile.h"

namespace irt {

namespace {

constexpr char MagicUpper[4] = {'H', 'M', 'A', 'P'};
constexpr char MagicLower[4] = {'H', 'M', 'A', 'p'};
constexpr char MaskMagic[4] = {'M', 'A', 'S', 'K'};

// Dividing the remaining bytes avoids overflow. With 100 bytes left and a unit size of 8, any
// count from 0 to 12 passes, and 13 fails.
bool readCount(ByteReader& r, size_t unitSize, int32_t& n) {
    // A count is usable only when that many units can still be present.
    return r.i32(n) && n >= 0 && size_t(n) <= r.remaining() / unitSize;
}

// Without a shape byte (old layout), s.Shape keeps its default, polygon. A shape above ellipse
// rejects the whole record.
bool readSpot(ByteReader& r, bool withShape, THotSpotRecord& s) {
    if (withShape && !r.u8(s.Shape)) return false;
    if (s.Shape > THotSpotRecord::ShapeEllipse) return false;
    int32_t hintLength = 0;
    if (!r.i32(s.KeyNumber) || !r.i32(s.Kind) || !r.u32(s.Color) || !r.u32(s.ShiftColor) || !r.u8(s.Enabled) ||
        !readCount(r, 1, hintLength))
        return false;
    s.Hint.resize(size_t(hintLength));
    if (!r.bytes(s.Hint.data(), s.Hint.size())) return false;
    // Rectangles and ellipses always carry four values, Left, Top, Right, Bottom. Only polygons
    // store a point count, and each point takes two values. For example, 3 points give 6 values
    // and need 24 bytes.
    int32_t pointCount = 4;
    if (s.Shape == THotSpotRecord::ShapePolygon && !readCount(r, 8, pointCount)) return false;
    size_t values = s.Shape == THotSpotRecord::ShapePolygon ? size_t(pointCount) * 2 : 4;
    if (values * 4 > r.remaining()) return false;
    s.Points.resize(values);
    for (auto& v : s.Points)
        if (!r.i32(v)) return false;
    return true;
}

// Data that ends here, or that does not start with "MASK", means there is no mask section, and
// this still counts as success. A section that starts correctly but is cut short fails the whole
// parse.
bool readMaskSection(ByteReader& r, THotSpotRecords& spots) {
    char magic[4];
    if (r.remaining() < 4) return true;
    if (!r.bytes(magic, 4) || std::memcmp(magic, MaskMagic, 4) != 0) return true;
    int32_t itemSize = 0, itemCount = 0;
    if (!r.i32(itemSize) || itemSize < 0 || !readCount(r, 4, itemCount)) return false;
    for (int32_t i = 0; i < itemCount; ++i) {
        int32_t index = 0;
        if (!r.i32(index)) return false;
        if (index < 0) continue;
        TSpotMaskItem item;
        if (!r.u8(item.Flags)) return false;
        item.Flags &= 3;
        // Only the first 16 bytes of each item are decoded into offsets. A larger stored item size
        // is skipped past, and a smaller one leaves the remaining offsets at 0.
        uint8_t raw[TSpotMaskItem::OffsetsSize] = {};
        size_t kept = std::min<size_t>(size_t(itemSize), sizeof raw);
        if (!r.bytes(raw, kept) || !r.skip(size_t(itemSize) - kept)) return false;
        ByteReader offsets(raw, sizeof raw);
        for (auto& v : item.Offsets) offsets.i32(v);
        // Items whose index points past the spot list are read but dropped. An item whose flags
        // are 0 clears the spot's mask.
        if (size_t(index) >= spots.size()) continue;
        THotSpotRecord& s = spots[size_t(index)];
        s.HasMask = item.Flags != 0;
        s.Mask = s.HasMask ? item : TSpotMaskItem{};
    }
    return true;
}

} // namespace

bool ParseHotSpotBody(ByteReader& r, THotSpotRecords& Spots) {
    Spots.clear();
    int32_t n = 0;
    if (!r.i32(n) || n < 0) return false;
    // A leading 0 marks the new layout, in which the real count follows. A non-zero first value is
    // the count of shapeless polygon records in the old layout.
    bool withShape = n == 0;
    // The smallest record: 21 fixed bytes, the hint length, a point count.
    constexpr size_t MinRecord = 25;
    if (withShape && !readCount(r, MinRecord, n)) return false;
    if (!withShape && size_t(n) > r.remaining() / MinRecord) return false;
    bool ok = true;
    for (int32_t i = 0; ok && i < n; ++i) {
        THotSpotRecord s;
        ok = readSpot(r, withShape, s);
        if (ok) Spots.push_back(std::move(s));
    }
    ok = ok && readMaskSection(r, Spots);
    if (!ok) Spots.clear();
    return ok;
}

bool ParseHotMap(const Bytes& File, THotSpotRecords& Spots) {
    Spots.clear();
    if (File.size() < 4 || (std::memcmp(File.data(), MagicUpper, 4) != 0 &&
                            std::memcmp(File.data(), MagicLower, 4) != 0))
        return false;
    ByteReader r(File);
    r.skip(4);
    return ParseHotSpotBody(r, Spots);
}

bool LoadHotMapFile(const std::string& Path, THotSpotRecords& Spots) {
    Bytes file;
    Spots.clear();
    return ReadWholeFile(Path, file, MaxHotMapFileSize) && ParseHotMap(file, Spots);
}

// A polygon with an odd number of values loses its last one, so 5 values write a count of 2 and 4
// values. A rectangle or ellipse with fewer than 4 values is padded with 0.
void WriteHotSpots(ByteWriter& w, const THotSpotRecords& Spots) {
    w.i32(0);
    w.i32(int32_t(Spots.size()));
    for (const auto& s : Spots) {
        w.u8(s.Shape);
        w.i32(s.KeyNumber);
        w.i32(s.Kind);
        w.u32(s.Color);
        w.u32(s.ShiftColor);
        w.u8(s.Enabled);
        w.i32(int32_t(s.Hint.size()));
        w.bytes(s.Hint.data(), s.Hint.size());
        if (s.Shape == THotSpotRecord::ShapePolygon) w.i32(int32_t(s.Points.size() / 2));
        size_t values = s.Shape == THotSpotRecord::ShapePolygon ? s.Points.size() / 2 * 2 : 4;
        for (size_t i = 0; i < values; ++i) w.i32(i < s.Points.size() ? s.Points[i] : 0);
    }
}

// Each item is written with its spot's position in the list as its index, which is the index
// readMaskSection uses to reattach it.
void WriteHotSpotMasks(ByteWriter& w, const THotSpotRecords& Spots) {
    int32_t count = int32_t(std::count_if(Spots.begin(), Spots.end(), [](const auto& s) { return s.HasMask; }));
    if (count == 0) return;
    w.i32(int32_t(TSpotMaskItem::OffsetsSize));
    w.i32(count);
    for (size_t i = 0; i < Spots.size(); ++i) {
        if (!Spots[i].HasMask) continue;
        w.i32(int32_t(i));
        w.u8(Spots[i].Mask.Flags);
        for (int32_t v : Spots[i].Mask.Offsets) w.i32(v);
    }
}

Bytes WriteHotMap(const THotSpotRecords& Spots) {
    ByteWriter w;
    w.bytes(MagicUpper, 4);
    WriteHotSpots(w, Spots);
    if (std::any_of(Spots.begin(), Spots.end(), [](const auto& s) { return s.HasMask; })) {
        w.bytes(MaskMagic, 4);
        WriteHotSpotMasks(w, Spots);
    }
    return w.take();
}

bool SaveHotMapFile(const std::string& Path, const THotSpotRecords& Spots) {
    return WriteFileAtomic(Path, WriteHotMap(Spots));
}

} // namespace irt
