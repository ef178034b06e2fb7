/*
 * Reads the model file's records, converting each of six stored layouts into one in-memory record,
 * and serves lookups from a cached parse. A parser holds the file bytes and a cursor. The header's
 * format code picks a record reader, which reads fixed offsets through a bounded field reader,
 * clamps counts, advances the cursor and takes the picture bytes behind the record. The cache is
 * keyed on path, size, write time and existence under a mutex. It hands out a shared immutable
 * image, so every lookup scans a snapshot in file order even if another call replaces the cache.
 */
#include "codedata/ModelFile.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/AppPaths.h"
#include "protocol/DurationText.h"

namespace irt {

namespace {

// Fixed-offset fields of one stored record. The caller has checked that the
// record lies wholly in the file; the reader still refuses any field outside it.
class RecordFields {
public:
    // The reader spans only the record's n bytes; a field whose seek fails keeps its zero or empty
    // value.
    RecordFields(const uint8_t* p, size_t n) : r_(p, n) {}
    uint8_t u8(size_t off) {
        uint8_t v = 0;
        if (r_.seek(off)) r_.u8(v);
        return v;
    }
    int16_t i16(size_t off) {
        int16_t v = 0;
        if (r_.seek(off)) r_.i16(v);
        return v;
    }
    int32_t i32(size_t off) {
        int32_t v = 0;
        if (r_.seek(off)) r_.i32(v);
        return v;
    }
    // A length byte and Capacity characters; a length byte beyond the field is
    // cut to the field instead of reading into the next one.
    std::string name(size_t off, size_t capacity) {
        Bytes b;
        if (!r_.seek(off) || !r_.bytes(b, capacity + 1)) return {};
        // Example: a length byte of 200 with capacity 15 gives 15 characters; the field always
        // takes capacity + 1 bytes.
        size_t len = std::min<size_t>(b[0], capacity);
        return std::string(b.begin() + 1, b.begin() + 1 + static_cast<std::ptrdiff_t>(len));
    }

private:
    ByteReader r_;
};

// Key number Index of the keys stored from First on.
TModelKey readKey(RecordFields& f, const ModelKeyLayout& l, size_t first, size_t index) {
    // Example: in the memory layout (23 bytes) from 175, key 2 starts at 175 + 46 = 221.
    const size_t at = first + l.Size * index;
    TModelKey k;
    k.Name = f.name(at, 15);
    k.KeyCode = f.u8(at + 16);
    // A one-byte index is widened to the same int16 field.
    k.KeyIndex = l.WideIndex ? f.i16(at + l.IndexAt) : f.u8(at + l.IndexAt);
    k.Disabled = f.u8(at + l.DisabledAt);
    k.KeyType = f.u8(at + l.DisabledAt + 1);
    k.Extra = f.u8(at + l.DisabledAt + 2);
    // Only the memory layout stores a list flag. Other layouts leave it 0 unless the $1237 key
    // list sets it.
    if (l.HasListFlag) k.ListFlag = f.u8(at + l.DisabledAt + 3);
    return k;
}

void readPageNames(RecordFields& f, TMyModelRecord& rec, size_t at, bool trim) {
    for (size_t i = 0; i < ModelPageNameCount; ++i) {
        std::string s = f.name(at + 16 * i, 15);
        // Trimming is asked for only by the shared-field layouts; the others keep the names as
        // stored.
        rec.PageNames[i] = trim ? TrimBlanks(s) : s;
    }
}

// The family, double-page flag and key set offset stand together in every layout.
void readFamilyFields(RecordFields& f, TMyModelRecord& rec, size_t at) {
    rec.UsbFamily = f.u8(at);
    rec.DoublePages = f.u8(at + 1) != 0;
    rec.KeySetOffset = f.u8(at + 2);
}

// The fields $F000 and $1235/$1237 place alike, from the key count to the key
// set offset; gives the stored picture size.
int32_t readSharedFields(RecordFields& f, TMyModelRecord& rec) {
    rec.KeyCount = f.u8(32);
    rec.ModelId = f.i32(33);
    rec.PageCount = f.u8(37);
    readPageNames(f, rec, 38, true);
    readFamilyFields(f, rec, 170);
    // The page names take 8 × 16 bytes from 38 and end at 166, where the picture size lies. The
    // family fields follow at 170.
    return f.i32(166);
}

// Counts that index fixed arrays are kept within them.
void clampCounts(TMyModelRecord& rec, size_t keyRoom) {
    // Key loops run to KeyCount, so it must be clamped before any of them to stay within the key
    // array.
    rec.KeyCount = static_cast<uint8_t>(std::min<size_t>(rec.KeyCount, keyRoom));
    rec.PageCount = static_cast<uint8_t>(std::min<size_t>(rec.PageCount, ModelPageNameCount));
}

class ModelFileParser {
public:
    explicit ModelFileParser(const Bytes& file) : file_(file) {}

    bool parse(TMyModelRecords& out) {
        out.clear();
        // Without a full 512-byte header there is no count or format to read.
        if (file_.size() < ModelFileHeaderSize) return false;
        RecordFields head(file_.data(), file_.size());
        // A negative or zero count reads no records and still returns true.
        int32_t count = head.i32(ModelFileCountOffset);
        format_ = static_cast<uint16_t>(head.i16(ModelFileFormatOffset));
        pos_ = ModelFileHeaderSize;
        for (int32_t i = 0; i < count; ++i) {
            TMyModelRecord rec;
            // A record or picture the file does not hold ends the list; the records read so far
            // are kept.
            if (!readRecord(rec)) break;
            out.push_back(std::move(rec));
        }
        return true;
    }

private:
    // pos_ never passes the file size: it advances only after a size check against left().
    size_t left() const { return file_.size() - pos_; }
    const uint8_t* at() const { return file_.data() + pos_; }

    bool readRecord(TMyModelRecord& rec) {
        switch (format_) {
        case ModelFormatF001: return readF001(rec);
        case ModelFormatF000: return readF000(rec);
        case ModelFormat1237: return read1235(rec, true);
        case ModelFormat1235: return read1235(rec, false);
        case ModelFormat1234: return read1234(rec);
        default: return readOldest(rec);
        }
    }

    // Picture bytes behind a record; a size the file does not hold ends the list.
    bool readPicture(TMyModelRecord& rec, int32_t size) {
        if (size < 0) size = 0;
        // Negative sizes read as an empty picture.
        if (static_cast<uint64_t>(size) > left()) return false;
        rec.Data.assign(at(), at() + size);
        pos_ += static_cast<size_t>(size);
        rec.PictureSize = rec.DataSize = size;
        return true;
    }

    bool readF001(TMyModelRecord& rec) {
        // The 111 keys of 23 bytes fill 0 to 2553, where the chip type follows.
        if (left() < ModelRecSizeF001) return false;
        RecordFields f(at(), ModelRecSizeF001);
        for (size_t k = 0; k < ModelKeyCapacity; ++k) rec.Keys[k] = readKey(f, ModelKeyMemory, 0, k);
        rec.ChipType = f.u8(2553);
        rec.ModelName = f.name(2554, 24);
        rec.Deleted = f.u8(2579) != 0;
        rec.KeyCount = f.u8(2580);
        rec.ModelId = f.i32(2581);
        rec.PageCount = f.u8(2585);
        readPageNames(f, rec, 2586, false);
        int32_t pictureSize = f.i32(2714);
        readFamilyFields(f, rec, 2718);
        // This layout stores the picture size and the data size apart: the data size decides how
        // many bytes follow.
        int32_t dataSize = f.i32(2729);
        clampCounts(rec, ModelKeyCapacity);
        pos_ += ModelRecSizeF001;
        // A negative data size ends the list here, where readPicture alone would take it as 0.
        if (dataSize < 0 || !readPicture(rec, dataSize)) return false;
        // readPicture set both sizes to the data size; the stored picture size replaces one of
        // them.
        rec.PictureSize = pictureSize; // stored on its own in this layout
        return true;
    }

    bool readF000(TMyModelRecord& rec) {
        if (left() < ModelRecSizeF000) return false;
        RecordFields f(at(), ModelRecSizeF000);
        rec.ModelName = f.name(0, 30);
        rec.Deleted = f.u8(31) != 0;
        int32_t pictureSize = readSharedFields(f, rec);
        rec.ChipType = f.u8(174);
        for (size_t k = 0; k < ModelKeyCapacity; ++k) {
            rec.Keys[k] = readKey(f, ModelKeyMemory, 175, k);
            // The key's 23rd byte would otherwise be taken as a list flag, which this layout does
            // not store.
            rec.Keys[k].ListFlag = 0;
        }
        clampCounts(rec, ModelKeyCapacity);
        pos_ += ModelRecSizeF000;
        return readPicture(rec, pictureSize);
    }

    bool read1235(TMyModelRecord& rec, bool withKeyList) {
        size_t size = withKeyList ? ModelRecSize1237 : ModelRecSize1235;
        if (left() < size) return false;
        RecordFields f(at(), size);
        rec.ModelName = f.name(0, 31);
        int32_t pictureSize = readSharedFields(f, rec);
        clampCounts(rec, ModelKeyCapacity);
        // Only keys up to the clamped count are read; the rest keep their defaults.
        for (size_t k = 0; k < rec.KeyCount; ++k) rec.Keys[k] = readKey(f, ModelKey1235, 174, k);
        if (withKeyList) {
            // The key list holds 17-byte entries from 2856, with a key code at 16 of each. It is
            // capped at (3197 − 2856) / 17 = 20 entries, so its reads stay before the chip type.
            size_t listCount = std::min<size_t>(f.u8(2839), ModelKeyListRoom1237);
            for (size_t j = 0; j < listCount; ++j) {
                uint8_t code = f.u8(2856 + 17 * j + 16);
                for (size_t k = 0; k < rec.KeyCount; ++k)
                    if (rec.Keys[k].KeyCode == code) rec.Keys[k].ListFlag = 1;
            }
            // The chip type is stored only in the $1237 layout; $1235 leaves it 0.
            rec.ChipType = f.u8(3197);
        }
        pos_ += size;
        return readPicture(rec, pictureSize);
    }

    bool read1234(TMyModelRecord& rec) {
        if (left() < ModelRecSize1234) return false;
        RecordFields f(at(), ModelRecSize1234);
        rec.ModelName = f.name(0, 31);
        rec.KeyCount = f.u8(32);
        rec.ModelId = f.i32(33);
        // The 1234 keys take 111 × 21 bytes from 37, ending at 2368, where the page count lies.
        rec.PageCount = f.u8(2368);
        readPageNames(f, rec, 2369, false);
        int32_t pictureSize = f.i32(2497);
        readFamilyFields(f, rec, 2501);
        clampCounts(rec, ModelKeyCapacity);
        for (size_t k = 0; k < rec.KeyCount; ++k) rec.Keys[k] = readKey(f, ModelKey1234, 37, k);
        pos_ += ModelRecSize1234;
        return readPicture(rec, pictureSize);
    }

    bool readOldest(TMyModelRecord& rec) {
        if (left() < ModelRecSizeOldest) return false;
        RecordFields f(at(), ModelRecSizeOldest);
        rec.ModelName = f.name(0, 31);
        rec.KeyCount = f.u8(32);
        rec.ModelId = f.i32(36);
        // Only the keys that end before the page fields are keys.
        for (size_t k = 0; k < ModelOldestKeyRoom; ++k) {
            rec.Keys[k] = readKey(f, ModelKeyMemory, 40, k);
            rec.Keys[k].ListFlag = 0;
        }
        rec.PageCount = f.u8(1320);
        readPageNames(f, rec, 1321, false);
        // The picture lies inside the record from 1456. Its clamp to 102401 ends it at 103857,
        // where the family fields begin.
        int32_t pictureSize = std::clamp<int32_t>(f.i32(1452), 0, int32_t(ModelOldestPictureRoom));
        rec.Data.assign(at() + 1456, at() + 1456 + pictureSize);
        rec.PictureSize = rec.DataSize = pictureSize;
        readFamilyFields(f, rec, 103857);
        // Only 55 keys were read, so the count is held to them.
        clampCounts(rec, ModelOldestKeyRoom);
        // This record has a fixed size whatever its picture size.
        pos_ += ModelRecSizeOldest;
        return true;
    }

    // Only a reference is held, so the bytes must outlive the parser.
    const Bytes& file_;
    uint16_t format_ = 0;
    size_t pos_ = 0;
};

// The kept copy of the model file; read again only when the file on disk changes.
struct ModelFileImage {
    bool Exists = false;
    TMyModelRecords Records; // deleted ones included
};

struct ModelFileCache {
    std::mutex Lock;
    std::string Path;
    uintmax_t Size = 0;
    std::filesystem::file_time_type Time{};
    std::shared_ptr<const ModelFileImage> Image;
};

ModelFileCache& cache() {
    static ModelFileCache c;
    return c;
}

std::shared_ptr<const ModelFileImage> currentModelFile() {
    namespace fs = std::filesystem;
    // The path is resolved on each call, so a changed resolved path also counts as a changed file.
    std::string path = ResolveUserReadPath("data\\model.RMF");
    std::error_code ec1, ec2;
    bool exists = fs::is_regular_file(path, ec1);
    uintmax_t size = exists ? fs::file_size(path, ec1) : 0;
    fs::file_time_type time = exists ? fs::last_write_time(path, ec2) : fs::file_time_type{};
    ModelFileCache& c = cache();
    std::lock_guard<std::mutex> guard(c.Lock);
    // Existence is compared too, so a file that appears or vanishes is noticed even when the other
    // stats match.
    if (c.Image && c.Path == path && c.Size == size && c.Time == time && c.Image->Exists == exists)
        return c.Image;
    auto image = std::make_shared<ModelFileImage>();
    Bytes bytes;
    // A read that fails or passes 1 << 30 bytes leaves Exists false, and that image is kept until
    // the stats change.
    if (exists && ReadWholeFile(path, bytes, size_t(1) << 30)) {
        image->Exists = true;
        // The parse result is not checked: a file too short for its header counts as existing with
        // no records.
        ModelFileParser(bytes).parse(image->Records);
    }
    c.Path = path;
    c.Size = size;
    c.Time = time;
    // Callers still holding the old image keep it alive through their shared pointer.
    c.Image = image;
    return image;
}

// isFamily takes any non-zero value as USB; isExactFamily needs exactly 1. A UsbFamily of 2 is USB
// for the first and neither family for the second.
bool isFamily(const TMyModelRecord& r, bool usbFamily) { return usbFamily ? r.UsbFamily != 0 : r.UsbFamily == 0; }
bool isExactFamily(const TMyModelRecord& r, bool usbFamily) { return r.UsbFamily == (usbFamily ? 1 : 0); }

TMyModelRecords withoutDeleted(const ModelFileImage& image) {
    TMyModelRecords out;
    for (const TMyModelRecord& r : image.Records)
        if (!r.Deleted) out.push_back(r);
    return out;
}

} // namespace

bool ParseModelFile(const Bytes& File, TMyModelRecords& Records) { return ModelFileParser(File).parse(Records); }

void ForgetModelFile() {
    ModelFileCache& c = cache();
    std::lock_guard<std::mutex> guard(c.Lock);
    // The next lookup then reads the file again.
    c.Image.reset();
}

bool LoadModelRecords(TMyModelRecords& Records, bool SkipDeleted) {
    auto image = currentModelFile();
    Records.clear();
    if (!image->Exists) return false;
    Records = SkipDeleted ? withoutDeleted(*image) : image->Records;
    return true;
}

int32_t FindModelRecord(TMyModelRecord& Rec, int32_t ModelId, bool UseFallback, bool UsbFamily) {
    auto image = currentModelFile();
    const TMyModelRecords& all = image->Records;
    for (size_t i = 0; i < all.size(); ++i) {
        // The first pass needs the id; the fallback pass takes the first non-deleted record of the
        // family.
        if (!all[i].Deleted && all[i].ModelId == ModelId && isFamily(all[i], UsbFamily)) {
            Rec = all[i];
            // The returned position counts deleted records too.
            return static_cast<int32_t>(i);
        }
    }
    if (!UseFallback) return -1;
    for (size_t i = 0; i < all.size(); ++i) {
        if (!all[i].Deleted && isFamily(all[i], UsbFamily)) {
            Rec = all[i];
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool ReadModelRecordById(TMyModelRecord& Rec, int32_t ModelId) {
    auto image = currentModelFile();
    for (const TMyModelRecord& r : image->Records) {
        // The family is not checked here: the first non-deleted record with the id wins.
        if (!r.Deleted && r.ModelId == ModelId) {
            Rec = r;
            return true;
        }
    }
    return false;
}

namespace {
// It keeps the first match and counts every match; a null count only finds the first.
const TMyModelRecord* firstById(const ModelFileImage& image, int32_t ModelId, bool CheckFamily, uint8_t Family,
                                int32_t* count) {
    const TMyModelRecord* first = nullptr;
    for (const TMyModelRecord& r : image.Records) {
        if (r.Deleted || r.ModelId != ModelId || (CheckFamily && r.UsbFamily != Family)) continue;
        if (!first) first = &r;
        if (count) ++*count;
    }
    return first;
}
} // namespace

int32_t CountModelsById(int32_t ModelId, bool CheckFamily, uint8_t Family) {
    auto image = currentModelFile();
    int32_t count = 0;
    firstById(*image, ModelId, CheckFamily, Family, &count);
    return count;
}

std::string GetModelName(int32_t ModelId, bool CheckFamily, uint8_t Family) {
    auto image = currentModelFile();
    const TMyModelRecord* r = firstById(*image, ModelId, CheckFamily, Family, nullptr);
    return r ? r->ModelName.str() : std::string();
}

int32_t GetModelRecord(TMyModelRecord& Rec, int32_t Index, bool UseFallback, bool UsbFamily) {
    auto image = currentModelFile();
    // Indexes count the records that are not deleted.
    const TMyModelRecord* fallback = nullptr;
    int32_t fallbackIndex = -1;
    // The index advances for every non-deleted record of any family, but only exact-family records
    // can match. Example: IR, USB, IR, with Index 1 asked for IR: the USB record holds index 1.
    // With the fallback, the IR record at index 0 is returned.
    int32_t index = 0;
    for (const TMyModelRecord& r : image->Records) {
        if (r.Deleted) continue;
        if (isExactFamily(r, UsbFamily)) {
            if (index == Index) {
                Rec = r;
                return index;
            }
            if (!fallback) {
                fallback = &r;
                fallbackIndex = index;
            }
        }
        ++index;
    }
    // There is no fallback when no record has the exact family.
    if (!UseFallback || !fallback) return -1;
    Rec = *fallback;
    return fallbackIndex;
}

} // namespace irt
