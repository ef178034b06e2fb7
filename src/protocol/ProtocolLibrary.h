#pragma once
// The in-memory protocol library, its file format and the shared decoder.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ByteIO.h"
#include "platform/ShortString.h"
#include "protocol/IRDecoding.h"
#include "protocol/ProtocolTree.h"

namespace irt {

struct TProtocolEntry {
    std::unique_ptr<TMyTeeView> View = std::make_unique<TMyTeeView>(); // owned
    uint8_t Kind = 0; // 3: created from a learned signal
    bool SpaceFirst = false;
    bool SingleValueSymbol = false;
    int32_t LeadGap = 0; // tenths of a microsecond, negative
    int64_t IndexValue = 0;
    int32_t Number = 0;
    ShortString<31> Name;
    ShortString<128> Description;
    ShortString<32> Selectable;
    bool MarkFirst = false;
    int32_t PulseCount = -1;
    uint8_t ReservedFlag = 0;
    ShortString<64> ReservedText;
    // False when the protocol cannot be encoded (a data element without a digit count):
    // it stays in the library so that indexes hold, but nothing uses it.
    bool Usable = true;
};

// The library: entries by index, with a PID lookup (letter case ignored, first entry
// wins). Lookups read the PIDs as they are now, so entries may be copied over or
// edited in place.
class TMyClientGsList {
public:
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    TProtocolEntry& operator[](size_t i) { return items_[i]; }
    const TProtocolEntry& operator[](size_t i) const { return items_[i]; }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    int32_t Append(TProtocolEntry entry);
    void Clear();
    int32_t IndexOf(std::string_view Pid) const;

private:
    std::vector<TProtocolEntry> items_;
};

// Library file header (80 bytes) and index record (216 bytes).
struct TLibraryHeader {
    static constexpr size_t Size = 80;
    static constexpr int32_t MagicValue = -2;
    int32_t Magic = MagicValue;
    int32_t Count = 0;
    ShortString<39> Name;
    int64_t TotalSize = 0;
    int32_t Check = 0;
    void write(ByteWriter& w) const;
    bool read(ByteReader& r);
};

struct TProtocolIndexRec {
    static constexpr size_t Size = 216;
    uint16_t BlobLength = 0;
    ShortString<31> Name;
    ShortString<128> Description;
    ShortString<32> Selectable;
    int64_t IndexValue = 0;
    uint8_t Kind = 0;
    void write(ByteWriter& w) const;
    bool read(ByteReader& r);
};

// Loader results.
enum : int16_t { LibOk = 0, LibMissing = 1, LibBadMagic = 2, LibDamaged = 3 };

int16_t LoadProtocolLibrary(const std::string& FileName, TMyClientGsList& Library);
int16_t AppendProtocolLibrary(const std::string& FileName, TMyClientGsList& Library);
// The loader's reading of decompressed library content into an emptied Library;
// Keyed demands the built-in file's header check.
int16_t ReadProtocolLibraryContent(const Bytes& Content, bool Keyed, TMyClientGsList& Library);

// False when the blob is shorter than its tree text and records require.
bool ReadProtocolBlob(const uint8_t* Data, size_t Size, TMyTeeView& View);
Bytes WriteProtocolBlob(const TMyTeeView& View);
void CloneProtocol(const TMyTeeView& Source, TMyTeeView& Dest);
void CopyProtocolEntry(const TProtocolEntry& Source, TProtocolEntry& Dest);
int32_t AppendProtocolEntry(const TProtocolEntry& Entry, TMyClientGsList& List);
int32_t FindProtocolIndex(std::string_view Pid);
int32_t FindProtocolIndexIn(const TMyClientGsList& List, std::string_view Pid);
void FreeProtocolList(TMyClientGsList& List);
int32_t CalcLibraryCheck(int32_t Count, int32_t Magic, std::string_view Name, int64_t Size);

// Fills the derived facts of an entry whose View is set (lead gap, symbol shape,
// pulse count of a simple protocol), using GlobalDecoder for the encoding.
void DeriveEntryFacts(TProtocolEntry& Entry);

extern TMyClientGsList ProtocolLibrary;
TIRDecoding& GlobalDecoder();

} // namespace irt
