/*
 * Serializes model records into a model file in one of several layouts chosen by a format code.
 * WriteModelFile writes a fixed-size header holding the record count and the format, then one
 * record per model. Each writer fills a zeroed RecordImage of its layout's size at fixed offsets
 * and appends it. Every layout except the oldest then appends the model's data bytes; the oldest
 * embeds the picture inside the record. keyFields, pageNames, familyFields and sharedFields place
 * the field groups that several layouts arrange alike.
 */
#include "lib/ModelFileWriter.h"

#include <algorithm>

#include "platform/AtomicFile.h"

namespace irt {

namespace {

// A stored record of fixed size whose fields are placed at their offsets.
class RecordImage {
public:
    explicit RecordImage(size_t size) : bytes_(size, 0) {}
    // at() throws std::out_of_range for an offset past the record's size, so a wrong offset cannot
    // write beyond the image.
    void u8(size_t off, uint8_t v) { bytes_.at(off) = v; }
    // Little-endian, low byte first, so 0x1234 is stored as 0x34 then 0x12.
    void i16(size_t off, int16_t v) {
        u8(off, uint8_t(uint16_t(v)));
        u8(off + 1, uint8_t(uint16_t(v) >> 8));
    }
    void i32(size_t off, int32_t v) {
        for (size_t i = 0; i < 4; ++i) u8(off + i, uint8_t(uint32_t(v) >> (8 * i)));
    }
    // A length byte sits at off and up to capacity characters follow from off+1, so the slot spans
    // capacity+1 bytes. Longer text is cut: a 20-character name with capacity 15 stores length 15
    // and its first 15 characters.
    void name(size_t off, std::string_view s, size_t capacity) {
        size_t len = std::min(s.size(), capacity);
        u8(off, uint8_t(len));
        std::copy_n(s.begin(), len, bytes_.begin() + static_cast<std::ptrdiff_t>(off + 1));
    }
    void bytes(size_t off, const Bytes& b) {
        std::copy(b.begin(), b.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(off));
    }
    const Bytes& data() const { return bytes_; }

private:
    Bytes bytes_;
};

// Key number Index of the keys stored from First on.
void keyFields(RecordImage& r, const ModelKeyLayout& l, size_t first, size_t index, const TModelKey& k) {
    // Key records sit back to back, l.Size bytes each; for example, with Size 20 and first 175,
    // key 3 begins at 235.
    const size_t at = first + l.Size * index;
    r.name(at, k.Name.view(), 15);
    // The 15-character name slot takes bytes 0..15 of the key record, so the code follows at 16.
    r.u8(at + 16, k.KeyCode);
    // Layouts with a wide index keep the full 16-bit KeyIndex; the others keep only its low byte.
    if (l.WideIndex)
        r.i16(at + l.IndexAt, k.KeyIndex);
    else
        r.u8(at + l.IndexAt, static_cast<uint8_t>(k.KeyIndex));
    // Disabled, key type and extra take three consecutive bytes, and the list flag follows only in
    // layouts that have one.
    r.u8(at + l.DisabledAt, k.Disabled);
    r.u8(at + l.DisabledAt + 1, k.KeyType);
    r.u8(at + l.DisabledAt + 2, k.Extra);
    if (l.HasListFlag) r.u8(at + l.DisabledAt + 3, k.ListFlag);
}

void pageNames(RecordImage& r, size_t at, const TMyModelRecord& m) {
    // Each page name takes a 16-byte slot (length byte plus 15 characters), so name i starts at at
    // + 16*i.
    for (size_t i = 0; i < ModelPageNameCount; ++i) r.name(at + 16 * i, m.PageNames[i].view(), 15);
}

void familyFields(RecordImage& r, size_t at, const TMyModelRecord& m) {
    r.u8(at, m.UsbFamily);
    r.u8(at + 1, m.DoublePages ? 1 : 0);
    r.u8(at + 2, m.KeySetOffset);
}

// The fields $F000 and $1235/$1237 place alike, from the key count to the key set offset.
void sharedFields(RecordImage& r, const TMyModelRecord& m) {
    r.u8(32, m.KeyCount);
    r.i32(33, m.ModelId);
    r.u8(37, m.PageCount);
    pageNames(r, 38, m);
    r.i32(166, static_cast<int32_t>(m.Data.size()));
    familyFields(r, 170, m);
}

// Caps the number of keys written at a layout's room, so a KeyCount above it never writes past the
// key area.
size_t keyCount(const TMyModelRecord& m, size_t room) { return std::min<size_t>(m.KeyCount, room); }

void writeF001(ByteWriter& w, const TMyModelRecord& m) {
    RecordImage r(ModelRecSizeF001);
    // The current layout writes every key slot up to ModelKeyCapacity, whatever KeyCount is; the
    // count itself goes to 2580.
    for (size_t k = 0; k < ModelKeyCapacity; ++k) keyFields(r, ModelKeyMemory, 0, k, m.Keys[k]);
    r.u8(2553, m.ChipType);
    r.name(2554, m.ModelName.view(), 24);
    r.u8(2579, m.Deleted ? 1 : 0);
    r.u8(2580, m.KeyCount);
    r.i32(2581, m.ModelId);
    r.u8(2585, m.PageCount);
    pageNames(r, 2586, m);
    r.i32(2714, m.PictureSize);
    familyFields(r, 2718, m);
    r.i32(2721, m.Reserved1);
    r.i32(2725, m.Reserved2);
    // This length matches the data bytes appended right after the fixed image, two lines below.
    r.i32(2729, static_cast<int32_t>(m.Data.size()));
    w.bytes(r.data());
    w.bytes(m.Data);
}

void writeF000(ByteWriter& w, const TMyModelRecord& m) {
    RecordImage r(ModelRecSizeF000);
    // The 30-character name slot spans bytes 0..30, which is why the deleted flag sits at 31 and
    // the shared fields start at 32.
    r.name(0, m.ModelName.view(), 30);
    r.u8(31, m.Deleted ? 1 : 0);
    sharedFields(r, m);
    r.u8(174, m.ChipType);
    for (size_t k = 0; k < ModelKeyCapacity; ++k) keyFields(r, ModelKeyMemory, 175, k, m.Keys[k]);
    w.bytes(r.data());
    w.bytes(m.Data);
}

void write1235(ByteWriter& w, const TMyModelRecord& m, bool withKeyList) {
    // $1237 uses a larger image that also holds the key list and the chip type; $1235 stops before
    // them.
    RecordImage r(withKeyList ? ModelRecSize1237 : ModelRecSize1235);
    r.name(0, m.ModelName.view(), 31);
    sharedFields(r, m);
    // Only the first KeyCount keys are written, capped at capacity; the remaining slots stay zero.
    for (size_t k = 0; k < keyCount(m, ModelKeyCapacity); ++k) keyFields(r, ModelKey1235, 174, k, m.Keys[k]);
    if (withKeyList) {
        // The key list holds the listed keys' names and codes.
        size_t n = 0;
        // Only keys with ListFlag set are copied, in key order, until ModelKeyListRoom1237 entries
        // are filled; n ends as the number stored.
        for (size_t k = 0; k < keyCount(m, ModelKeyCapacity) && n < ModelKeyListRoom1237; ++k) {
            if (!m.Keys[k].ListFlag) continue;
            // Each list entry is 17 bytes (a 16-byte name slot plus the key code), so entry 2
            // starts at 2856 + 34 = 2890.
            r.name(2856 + 17 * n, m.Keys[k].Name.view(), 15);
            r.u8(2856 + 17 * n + 16, m.Keys[k].KeyCode);
            ++n;
        }
        r.u8(2839, static_cast<uint8_t>(n));
        r.u8(3197, m.ChipType);
    }
    w.bytes(r.data());
    w.bytes(m.Data);
}

void write1234(ByteWriter& w, const TMyModelRecord& m) {
    RecordImage r(ModelRecSize1234);
    r.name(0, m.ModelName.view(), 31);
    // Unlike the later layouts, this one puts the key table between the id and the page fields.
    r.u8(32, m.KeyCount);
    r.i32(33, m.ModelId);
    for (size_t k = 0; k < keyCount(m, ModelKeyCapacity); ++k) keyFields(r, ModelKey1234, 37, k, m.Keys[k]);
    r.u8(2368, m.PageCount);
    pageNames(r, 2369, m);
    r.i32(2497, static_cast<int32_t>(m.Data.size()));
    familyFields(r, 2501, m);
    w.bytes(r.data());
    w.bytes(m.Data);
}

void writeOldest(ByteWriter& w, const TMyModelRecord& m) {
    RecordImage r(ModelRecSizeOldest);
    r.name(0, m.ModelName.view(), 31);
    r.u8(32, m.KeyCount);
    // The id sits at 36, leaving bytes 33..35 zero.
    r.i32(36, m.ModelId);
    for (size_t k = 0; k < keyCount(m, ModelOldestKeyRoom); ++k) keyFields(r, ModelKeyMemory, 40, k, m.Keys[k]);
    r.u8(1320, m.PageCount);
    pageNames(r, 1321, m);
    // The picture is embedded in the record. Data beyond ModelOldestPictureRoom is dropped, the
    // stored length is the kept size, and nothing is appended after the record.
    size_t picture = std::min(m.Data.size(), ModelOldestPictureRoom);
    r.i32(1452, static_cast<int32_t>(picture));
    r.bytes(1456, Bytes(m.Data.begin(), m.Data.begin() + static_cast<std::ptrdiff_t>(picture)));
    // The family fields sit after the whole picture room, at the same offset whatever the
    // picture's size.
    familyFields(r, 103857, m);
    w.bytes(r.data());
}

} // namespace

Bytes WriteModelFile(const TMyModelRecords& Records, uint16_t Format) {
    ByteWriter w;
    // The header holds the record count as int32, zeros up to ModelFileFormatOffset, the format as
    // u16, then zeros up to ModelFileHeaderSize.
    w.i32(static_cast<int32_t>(Records.size()));
    w.zeros(ModelFileFormatOffset - 4);
    w.u16(Format);
    w.zeros(ModelFileHeaderSize - ModelFileFormatOffset - 2);
    for (const TMyModelRecord& m : Records) {
        switch (Format) {
        case ModelFormatF001: writeF001(w, m); break;
        case ModelFormatF000: writeF000(w, m); break;
        case ModelFormat1237: write1235(w, m, true); break;
        case ModelFormat1235: write1235(w, m, false); break;
        case ModelFormat1234: write1234(w, m); break;
        // Any code not listed writes the oldest layout, while the header still carries the code
        // passed in.
        default: writeOldest(w, m); break;
        }
    }
    return w.take();
}

bool SaveModelFile(const std::string& Path, const TMyModelRecords& Records, uint16_t Format) {
    // The whole file is built in memory before the atomic write; the result is false when the
    // write fails.
    return WriteFileAtomic(Path, WriteModelFile(Records, Format));
}

} // namespace irt
