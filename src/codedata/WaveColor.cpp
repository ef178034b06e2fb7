/*
 * Reads and writes the colour-scheme file: a fixed header followed by ItemCount schemes, each
 * holding a short name, 19 colours and a reserved word. ParseColorItems and WriteColorItems
 * convert between bytes and the structs. LoadColorItems reads the file, falling back to the
 * built-in Default scheme, and writes that scheme out when no file exists. GetCurrentColorItem
 * loads the file again on every call and picks the scheme the header names.
 */
#include "codedata/WaveColor.h"

#include <cstring>
#include <ctime>

#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"

namespace irt {

namespace {

// Text capacities for author, creator and scheme name. Counting one length byte per text, the
// header comes to 4+36+8+18+2+2+2 = 72 bytes and a scheme to 20+76+4 = 100, the Size constants.
constexpr size_t AuthorCapacity = 35;
constexpr size_t CreatorCapacity = 17;
constexpr size_t NameCapacity = 19;

// The current local date and time as days since 30 December 1899.
double nowAsDateTime() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // 25569 is the day number of 1 January 1970 on this day scale.
    constexpr double UnixEpochDay = 25569.0;
    // Adding tm_gmtoff moves the UTC seconds to local time; e.g. t = 86400 at offset 0 gives
    // 25570.0.
    return UnixEpochDay + double(t + local.tm_gmtoff) / 86400.0;
}

} // namespace

TIR_ColorItem DefaultColorItem() {
    TIR_ColorItem item;
    item.Name = "Default";
    item.Colors = {0x808080, 0xC0C0C0, 0xFFFFFF, 0x00FFFF, 0x00FFFF, 0xFF00FF, 0x008000,
                   0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFF00FF, 0x0000FF, 0x0000FF, 0x000000,
                   0x000000, 0xFFFFFF, 0x808000, 0xFF00FF, 0x800000};
    return item;
}

TIR_ColorHeader DefaultColorHeader() {
    TIR_ColorHeader h;
    h.Author = "IrRemoteTool";
    h.Created = nowAsDateTime();
    h.Creator = "system";
    h.ItemCount = 1;
    h.CurrentItem = 0;
    return h;
}

bool ParseColorItems(const Bytes& File, TIR_ColorHeader& Header, TIR_ColorItems& Items) {
    Items.clear();
    ByteReader r(File);
    uint64_t created = 0;
    TIR_ColorHeader h;
    // Each read fails on short data; the 2 skipped bytes pad the header out to 72.
    if (!r.i32(h.Reserved) || !r.shortString(h.Author, AuthorCapacity) || !r.u64(created) ||
        !r.shortString(h.Creator, CreatorCapacity) || !r.u16(h.ItemCount) || !r.u16(h.CurrentItem) || !r.skip(2))
        return false;
    static_assert(sizeof(double) == sizeof(uint64_t));
    // The eight stored bytes are the bit pattern of the double, copied rather than converted.
    std::memcpy(&h.Created, &created, sizeof created);
    // Rejects a count that the remaining bytes cannot hold before anything is allocated; e.g. 3
    // schemes need 300 bytes after the header.
    if (size_t(h.ItemCount) > r.remaining() / TIR_ColorItem::Size) return false;
    TIR_ColorItems items(h.ItemCount);
    for (auto& item : items) {
        if (!r.shortString(item.Name, NameCapacity)) return false;
        // The size check before the loop covers these reads, so their results are not tested.
        for (auto& c : item.Colors) r.u32(c);
        r.i32(item.Reserved);
    }
    // Header is replaced only on full success. Items was cleared at the start, so a failed parse
    // leaves it empty and Header untouched.
    Header = std::move(h);
    Items = std::move(items);
    return true;
}

Bytes WriteColorItems(const TIR_ColorHeader& Header, const TIR_ColorItems& Items) {
    ByteWriter w;
    w.i32(Header.Reserved);
    w.shortString(Header.Author, AuthorCapacity);
    uint64_t created = 0;
    std::memcpy(&created, &Header.Created, sizeof created);
    w.u64(created);
    w.shortString(Header.Creator, CreatorCapacity);
    // The count written is the list size, not Header.ItemCount, so the file's count always matches
    // the schemes that follow.
    w.u16(uint16_t(Items.size()));
    w.u16(Header.CurrentItem);
    w.zeros(2);
    for (const auto& item : Items) {
        w.shortString(item.Name, NameCapacity);
        for (uint32_t c : item.Colors) w.u32(c);
        w.i32(item.Reserved);
    }
    return w.take();
}

bool SaveColorItems(const TIR_ColorHeader& Header, const TIR_ColorItems& Items) {
    std::string path = ResolveUserWritePath(ColorItemsFileName);
    // An empty path means no writable place, giving false without a write.
    return !path.empty() && WriteFileAtomic(path, WriteColorItems(Header, Items));
}

bool LoadColorItems(TIR_ColorHeader& Header, TIR_ColorItems& Items) {
    std::string path = ResolveUserReadPath(ColorItemsFileName);
    if (IsRegularFile(path)) {
        Bytes file;
        // A file that is present but unreadable or malformed is left as it is, and the built-in
        // scheme is used.
        if (ReadWholeFile(path, file, MaxColorItemsFileSize) && ParseColorItems(file, Header, Items)) return false;
        Header = DefaultColorHeader();
        Items = {DefaultColorItem()};
        return false;
    }
    // Reached only when no file exists at all.
    Header = DefaultColorHeader();
    Items = {DefaultColorItem()};
    // A read-only install or home still gets the built-in scheme.
    SaveColorItems(Header, Items);
    return true;
}

TIR_ColorItem ColorItemAt(const TIR_ColorItems& Items, size_t Index) {
    // e.g. a CurrentItem of 5 with three schemes gives Default.
    return Index < Items.size() ? Items[Index] : DefaultColorItem();
}

TIR_ColorItem GetCurrentColorItem() {
    TIR_ColorHeader header;
    TIR_ColorItems items;
    // The load result is ignored because every path through LoadColorItems fills both header and
    // items.
    LoadColorItems(header, items);
    return ColorItemAt(items, header.CurrentItem);
}

} // namespace irt
