/*
 * Writes the USB-family image from the parts the builder prepared. Layout::Run lays out the body
 * in this order: a page-offset table, the group count with its function-block offsets and blocks,
 * each page's code table with its key records, the info block, the brand and model text, the
 * protocol numbers and the trailer. An eight-byte wrapper then goes in front. Each group's KeyData
 * is taken by a cursor in page-then-code order, so the builder must store key data in that order.
 * Every position is a little-endian u16 into the body, and a count, length or position that would
 * overflow its field fails with a message in the caller's Error.
 */
#include "device/UsbImageLayout.h"

#include <algorithm>

#include "device/DeviceRecords.h"
#include "platform/AsciiCase.h"

namespace irt {

namespace {

// One Layout makes one image: Run expects body_ empty and groupPos_ unset, which holds because
// AssembleRemoteImage builds a fresh Layout per call.
class Layout {
public:
    Layout(const TCurrCodeInfo& info, TUsbImageParts& parts, std::string& error)
        : info_(info), parts_(parts), error_(error) {}
    bool Run(TSSByteArray& Image, size_t& BodyLength);

private:
    bool fail(std::string text) {
        error_ = std::move(text);
        return false;
    }
    // Patches a little-endian u16 into space reserved earlier, so pos + 1 must already lie inside
    // body_.
    void u16At(size_t pos, size_t v) {
        body_[pos] = uint8_t(v);
        body_[pos + 1] = uint8_t(v >> 8);
    }
    void u16(size_t v) {
        body_.push_back(uint8_t(v));
        body_.push_back(uint8_t(v >> 8));
    }
    // Runs before a position is stored, because u16At keeps only the low 16 bits of an offset past
    // 0xFFFF.
    bool positionFits(const char* what) {
        if (body_.size() <= UsbMaxBodySize) return true;
        return fail(std::string(what) + " lies beyond the image's 16-bit positions");
    }
    bool groupsAndBlocks();
    bool page(int32_t p, uint8_t& records);
    bool record(int32_t p, uint8_t code, const TUsbVantorKey& key);
    bool infoBlock(const Bytes& info, size_t infoPos);
    Bytes makeInfo(const std::vector<uint8_t>& records, size_t textPos, size_t textLength) const;
    bool protocolListed() const;

    const TCurrCodeInfo& info_;
    TUsbImageParts& parts_;
    std::string& error_;
    Bytes body_;
    std::vector<int32_t> groupPos_; // local protocol index -> group position
};

// Writes the group count, reserves one u16 offset per group, then appends each function block and
// patches its start into that table. It also resets every group's key-data cursor and fills
// groupPos_, which page() and record() depend on, so it must run before any page is written.
bool Layout::groupsAndBlocks() {
    size_t g = parts_.GroupOrder.size();
    if (g > 254) return fail("more than 254 protocols");
    body_.push_back(uint8_t(g));
    size_t offsets = body_.size();
    body_.resize(body_.size() + 2 * g);
    for (size_t i = 0; i < g; ++i) {
        if (!positionFits("a function block")) return false;
        u16At(offsets + 2 * i, body_.size());
        const TSSByteArray& fb = parts_.Groups[i].FunctionBlock;
        body_.insert(body_.end(), fb.begin(), fb.end());
        parts_.Groups[i].Cursor = 0;
        int32_t local = parts_.GroupOrder[i];
        // groupPos_ grows on demand; local indexes that get no group stay -1, and page() skips
        // keys with such an index.
        if (size_t(local) >= groupPos_.size()) groupPos_.resize(size_t(local) + 1, -1);
        groupPos_[size_t(local)] = int32_t(i);
    }
    return true;
}

// Writes one key record: a two-byte header, then the group's next slice of key data. Every key of
// a group has the same length, KeyData.size() / KeyCount; for example, 24 bytes for 4 keys gives
// 6-byte slices at cursors 0, 6, 12 and 18.
bool Layout::record(int32_t p, uint8_t code, const TUsbVantorKey& key) {
    int32_t g = groupPos_[size_t(key.GroupIndex)];
    TDownData& d = parts_.Groups[size_t(g)];
    size_t length = d.KeyCount ? d.KeyData.size() / d.KeyCount : 0;
    if (length > 0xFF) return fail("a key's data of " + std::to_string(length) + " bytes passes the one-byte length");
    if (size_t(d.Cursor) + length > d.KeyData.size()) return fail("a group has fewer keys than its pages use");
    // A key on a second-set page (p at or past PageCount) of a macro model, on a code from
    // UsbMacroDelayCodeFirst to UsbMacroDelayCodeLast, stores its delay (50 ms units) in place of
    // the group and 0 as the length byte, but its key data still follows.
    bool macro = info_.HasMacroKeys && p >= info_.PageCount && code >= UsbMacroDelayCodeFirst &&
                 code <= UsbMacroDelayCodeLast;
    if (macro) {
        if (key.Delay > 0xFF)
            return fail("a macro delay of " + std::to_string(key.Delay * UsbMacroDelayUnit) + " ms is too long");
        body_.push_back(uint8_t(key.Delay));
        body_.push_back(0);
    } else {
        // The group is stored one-based; the reader treats a first byte of 0 as an empty record.
        body_.push_back(uint8_t(g + 1));
        body_.push_back(uint8_t(length));
    }
    body_.insert(body_.end(), d.KeyData.begin() + d.Cursor, d.KeyData.begin() + d.Cursor + ptrdiff_t(length));
    // The cursor moves past the slice just copied, so the next key of this group on a later code
    // or page gets the following slice.
    d.Cursor = static_cast<uint16_t>(d.Cursor + length);
    return true;
}

// Writes one page: the code count M, one u16 entry per code 1..M, then the records. Entries for
// codes with no key, or whose key has no placed group, stay 0, which the reader and
// CountUsbKeyRecords take as no record. records returns how many were written, for the info
// block's key counts.
bool Layout::page(int32_t p, uint8_t& records) {
    const TUsbVantorKeys& keys = parts_.Keys.Pages[size_t(p)];
    // CodeMap[0] is unused, so a map of size 5 gives codes 1..4, and an empty map gives a page
    // with no codes.
    size_t m = parts_.CodeMap.empty() ? 0 : parts_.CodeMap.size() - 1;
    body_.push_back(uint8_t(m));
    size_t table = body_.size();
    body_.resize(body_.size() + 2 * m);
    records = 0;
    for (size_t c = 1; c <= m; ++c) {
        int32_t pos = parts_.CodeMap[c];
        if (pos < 0 || size_t(pos) >= keys.size()) continue;
        int32_t group = keys[size_t(pos)].GroupIndex;
        if (group < 0 || size_t(group) >= groupPos_.size() || groupPos_[size_t(group)] < 0) continue;
        if (!positionFits("a key record")) return false;
        u16At(table + 2 * (c - 1), body_.size());
        if (!record(p, uint8_t(c), keys[size_t(pos)])) return false;
        // The check follows the write, so the 256th record fails the page instead of wrapping the
        // one-byte count to 0.
        if (records == 0xFF) return fail("a page has more than 255 key records");
        ++records;
    }
    return true;
}

// Protocol numbers are listed only for a macro model or when some model page has a Source other
// than 0; otherwise ProtocolCount is 0 and the reader stops after the text.
bool Layout::protocolListed() const {
    if (info_.HasMacroKeys) return true;
    for (int32_t j = 0; j < info_.PageCount; ++j)
        if (info_.Source[size_t(j)] != 0) return true;
    return false;
}

// Each of the eight model slots gets a code and a kind. The code is the page's CodeId only for a
// Source 0 page with a CodeId other than -1 in a model without macro keys; otherwise it is
// NoSlotCode. The kind is 0 for a Source 0 page without macro keys, 1 for Source 1 and 2
// otherwise. Slots past PageCount keep NoSlotCode and kind 0.
Bytes Layout::makeInfo(const std::vector<uint8_t>& records, size_t textPos, size_t textLength) const {
    Bytes info(InfoBlockSize, 0);
    for (size_t j = 0; j < size_t(UsbMaxModelPages); ++j) {
        uint16_t code = usbinfo::NoSlotCode;
        uint8_t kind = 0;
        if (j < info_.PageCount) {
            if (info_.Source[j] == 0 && info_.CodeId[j] != -1 && !info_.HasMacroKeys)
                code = static_cast<uint16_t>(info_.CodeId[j]);
            kind = info_.Source[j] == 0 && !info_.HasMacroKeys ? 0 : info_.Source[j] == 1 ? 1 : 2;
        }
        info[usbinfo::SlotCodes + 2 * j] = uint8_t(code);
        info[usbinfo::SlotCodes + 2 * j + 1] = uint8_t(code >> 8);
        info[usbinfo::PageKinds + j] = kind;
    }
    info[usbinfo::TextPos] = uint8_t(textPos);
    info[usbinfo::TextPos + 1] = uint8_t(textPos >> 8);
    info[usbinfo::TextLength] = uint8_t(textLength);
    for (size_t p = 0; p < records.size(); ++p) info[usbinfo::KeyCounts + p] = records[p];
    info[usbinfo::PageCount] = uint8_t(records.size());
    info[usbinfo::ProtocolCount] = protocolListed() ? uint8_t(parts_.GroupOrder.size()) : 0;
    return info;
}

bool Layout::Run(TSSByteArray& Image, size_t& BodyLength) {
    int32_t pages = parts_.Keys.PageCount;
    if (info_.PageCount > UsbMaxModelPages || pages > UsbMaxImagePages)
        return fail("the model has " + std::to_string(info_.PageCount) + " pages; the image has room for " +
                    std::to_string(UsbMaxModelPages));
    // The page-offset table is reserved right after the page count; each entry is patched when its
    // page begins.
    body_.push_back(uint8_t(pages));
    body_.resize(1 + 2 * size_t(pages));
    if (!groupsAndBlocks()) return false;
    std::vector<uint8_t> records(size_t(pages), 0);
    for (int32_t p = 0; p < pages; ++p) {
        if (!positionFits("a page table")) return false;
        u16At(1 + 2 * size_t(p), body_.size());
        if (!page(p, records[size_t(p)])) return false;
    }
    // The info block starts right after the last page, so the bytes before infoPos are what
    // BodySum covers and what the reader splits off as the body.
    size_t infoPos = body_.size();
    std::string text = info_.FormatBrandModelText();
    if (text.size() > 0xFF) return fail("the brand and model text of " + std::to_string(text.size()) +
                                        " bytes passes the one-byte length");
    Bytes info = makeInfo(records, infoPos + InfoBlockSize, text.size());
    SetInfoBlockSum(info);
    // BodySum is taken over the body before the info block is appended.
    if (info[usbinfo::ProtocolCount] != 0) info[usbinfo::BodySum] = ByteSum(body_);
    body_.insert(body_.end(), info.begin(), info.end());
    body_.insert(body_.end(), text.begin(), text.end());
    if (info[usbinfo::ProtocolCount] != 0)
        for (uint16_t n : parts_.PidNumbers) u16(n);
    // own is where the trailer starts, that is, the body length without the trailer.
    size_t own = body_.size();
    Bytes trailer(TrailerSize, 0);
    uint16_t model = static_cast<uint16_t>(info_.ModelId);
    trailer[usbtrailer::ModelId] = uint8_t(model);
    trailer[usbtrailer::ModelId + 1] = uint8_t(model >> 8);
    trailer[usbtrailer::InfoPos] = uint8_t(infoPos);
    trailer[usbtrailer::InfoPos + 1] = uint8_t(infoPos >> 8);
    trailer[usbtrailer::OwnPos] = uint8_t(own);
    trailer[usbtrailer::OwnPos + 1] = uint8_t(own >> 8);
    trailer[usbtrailer::ModelIdInverse] = uint8_t(~model);
    trailer[usbtrailer::ModelIdInverse + 1] = uint8_t(~model >> 8);
    // TestFlag is 1 when the first text field equals TEST in any letter case.
    trailer[usbtrailer::TestFlag] = EqualsNoCaseAscii(info_.CodeText[0].view(), "TEST") ? 1 : 0;
    SetTrailerSum(trailer);
    body_.insert(body_.end(), trailer.begin(), trailer.end());
    // Checked once the trailer is appended, since BodyLength and the wrapper's length must also
    // fit 16 bits.
    if (!positionFits("the trailer")) return false;
    BodyLength = body_.size();
    Image.clear();
    Image.reserve(UsbWrapperSize + body_.size());
    size_t withoutTrailer = body_.size() - TrailerSize;
    // The wrapper holds two 0xAA bytes, the body length without the trailer as a little-endian
    // u16, and four 0xFF bytes; SplitUsbImage checks only the two 0xAA bytes.
    Image.insert(Image.end(), {0xAA, 0xAA, uint8_t(withoutTrailer), uint8_t(withoutTrailer >> 8), 0xFF, 0xFF, 0xFF, 0xFF});
    Image.insert(Image.end(), body_.begin(), body_.end());
    return true;
}

} // namespace

bool AssembleRemoteImage(const TCurrCodeInfo& Info, TUsbImageParts& Parts, TSSByteArray& Image,
                         size_t& BodyLength, std::string& Error) {
    return Layout(Info, Parts, Error).Run(Image, BodyLength);
}

// True only for a USB-family model with macro keys and doubled pages, where MacroSlot is a macro
// definition inside a page, page 0 has its second-set slot, and its key code lies in the macro
// delay range.
bool UsbImageKeepsMacroDelays(const TCurrCodeInfo& Info, int32_t MacroSlot) {
    if (Info.UsbFamily != 1 || !Info.HasMacroKeys || !Info.DoublePages || !Info.IsMacroDefinition(MacroSlot) ||
        MacroSlot >= Info.PageKeyCount || !Info.HasSlot(0, Info.PageKeyCount + MacroSlot))
        return false;
    const uint8_t code = Info.NetKeys[size_t(MacroSlot)].KeyCode;
    if (code < UsbMacroDelayCodeFirst || code > UsbMacroDelayCodeLast) return false;
    // The code map sends a code to the first key that has it.
    for (int32_t i = 0; i < MacroSlot; ++i)
        if (Info.NetKeys[size_t(i)].KeyCode == code) return false;
    return true;
}

// For example, 150 ms fits and is stored as 3, while 0, 120 and 12800 do not.
bool UsbMacroDelayFits(uint32_t Milliseconds) {
    return Milliseconds >= UsbMacroDelayUnit && Milliseconds <= UsbMacroDelayMax &&
           Milliseconds % UsbMacroDelayUnit == 0;
}

} // namespace irt
