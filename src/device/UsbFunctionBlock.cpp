/*
 * Builds the USB-family function block for one protocol, and the fixed block and key data of
 * PID0119. BlockEncoder::Build runs its steps in order: carrier bytes into the header, the symbol
 * 2/3 check, readSymbols, collectEntries (one Entry per walked element), alternativeLists,
 * writeCodes and layOut. layOut turns symbols and lists into timer values, picks layout 1, 2 or 3,
 * fills header positions and appends codes and a checksum. head_, lists_, codes_ and fillGroups_
 * are filled across these steps, so the order matters. A list index placed in codes_ is a position
 * in lists_, which layOut writes in that same order.
 */
#include "device/UsbFunctionBlock.h"

#include <cmath>

#include "device/DeviceRecords.h"
#include "device/UsbElementWalk.h"
#include "device/UsbTimerValues.h"
#include "platform/AsciiCase.h"
#include "protocol/DurationText.h"
#include "protocol/RadixDigits.h"

namespace irt {

namespace {

using namespace usbblock;

// One walked element reduced to what the codes need. Data elements keep their digit count and
// whether they are of the on-request kind (Special); other elements keep their Durations text.
// ElementId is the low byte of the walked element's own Id, not its content's, and groups fills.
struct Entry {
    bool IsData = false;
    bool Special = false;
    bool InRepeatFrame = false;
    bool SameFrameWalk = false;
    uint8_t ElementId = 0;
    int32_t DigitCount = 0;
    std::string Durations;
};

// A list of timer values with its own last-mark state, as the block stores it.
struct TimingSection {
    Bytes bytes;
    std::vector<size_t> starts; // position of each item within bytes
    // The number of values in each item. In layout 3 these counts are written as nibbles, so a
    // symbol with more than 15 values fails.
    std::vector<size_t> counts;
};

class BlockEncoder {
public:
    BlockEncoder(TMyTeeView& view, std::string& error) : view_(view), root_(*view.RootRec()), error_(error) {}

    int32_t Build(int32_t& SymbolCount, TSSByteArray& Block);

private:
    bool fail(std::string text) {
        error_ = std::move(text);
        return false;
    }
    bool readSymbols(int32_t& SymbolCount);
    bool collectEntries(int32_t SymbolCount);
    bool alternativeLists();
    bool writeCodes(int32_t SymbolCount);
    bool codeEntry(const Entry& e, int32_t SymbolCount);
    bool codeFill(const Entry& e);
    bool listIndex(const UserStrArray& list, size_t& index);
    bool timings(const std::vector<UserStrArray>& items, int64_t Scale, TimingSection& out);
    bool layOut(int32_t SymbolCount, TSSByteArray& Block);
    bool putByte(size_t pos, size_t value, const char* what);

    TMyTeeView& view_;
    TProtocolRootRec& root_;
    std::string& error_;
    // The header is Header bytes, all zero at first. A RepeatFirst of 0 also means that no repeat
    // code has been placed yet.
    Bytes head_ = Bytes(Header, 0);
    std::vector<UserStrArray> symbols_;
    std::vector<UserStrArray> lists_;
    std::vector<Entry> entries_;
    std::vector<std::vector<uint8_t>> fillGroups_;
    int32_t fillCount_ = 0;
    Bytes codes_;
    // readSymbols sets this to 1 for a one-value symbol and to 3 for a symbol of more than four
    // values, so the last such symbol decides. layOut may still raise 2 to 3.
    int32_t layout_ = 2;
    // Cleared when symbols of two to four values differ in count. One-value symbols and symbols of
    // more than four values are not compared.
    bool symbolsUniform_ = true;
};

bool BlockEncoder::putByte(size_t pos, size_t value, const char* what) {
    // Callers pass counts and positions as size_t, so a value that would not fit one byte is
    // caught here, before it is narrowed.
    if (value > 0xFF) return fail(std::string(what) + " does not fit the block's one-byte field");
    head_[pos] = static_cast<uint8_t>(value);
    return true;
}

// The count is the number of leading non-blank symbols, at most 16. A blank slot ends the count
// even if later slots are set.
bool BlockEncoder::readSymbols(int32_t& SymbolCount) {
    SymbolCount = 0;
    while (SymbolCount < 16 && !IsBlankText(root_.Symbols[size_t(SymbolCount)].view())) ++SymbolCount;
    int32_t first = -1;
    for (int32_t s = 0; s < SymbolCount; ++s) {
        UserStrArray v;
        int32_t n = ParseDurations(root_.Symbols[size_t(s)].view(), v);
        if (n <= 0) return fail("symbol " + std::to_string(s) + " does not parse");
        if (n == 1) layout_ = 1;
        if (n > 4) layout_ = 3;
        if (n >= 2 && n <= 4) {
            if (first < 0) first = n;
            else if (n != first) symbolsUniform_ = false;
        }
        symbols_.push_back(std::move(v));
    }
    return true;
}

// Appends one Entry per walked element, in walk order. When a copy element has a DigitRange,
// ExtractDigitRange narrows the digit count. Only the narrowed count is kept here, and the value
// it returns is not used.
bool BlockEncoder::collectEntries(int32_t SymbolCount) {
    return WalkUsbElements(
        view_,
        [&](const TUsbWalkItem& w) {
            Entry e;
            e.InRepeatFrame = w.InRepeatFrame;
            e.SameFrameWalk = w.SameFrameWalk;
            e.ElementId = static_cast<uint8_t>(w.Element->Id & 0xFF);
            const TProtocolElementRec& c = *w.Content;
            if (c.IsData) {
                e.IsData = true;
                e.Special = c.Kind == TProtocolElementRec::KindOnRequest;
                if (!DataDigitCount(c, e.DigitCount))
                    return fail("element " + std::to_string(c.Id) + " has no digit count");
                if (w.IsReference && !IsBlankText(w.Element->DigitRange.view())) {
                    bool ok = false;
                    int32_t count = e.DigitCount;
                    ExtractDigitRange(TrimBlanks(w.Element->DigitRange.view()), e.DigitCount,
                                      static_cast<uint8_t>(SymbolCount), count, c.Value, &ok);
                    if (!ok) return fail("element " + std::to_string(w.Element->Id) + " has a bad digit range");
                    e.DigitCount = count;
                }
            } else {
                e.Durations = c.Durations.str();
            }
            entries_.push_back(std::move(e));
            return true;
        },
        error_);
}

// A search over lists_ in order, so an equal list reuses its index. After the loop, index equals
// lists_.size(), which becomes the new list's position once it is pushed. The 32-list limit
// matches the code's low five bits, and the 15-value limit matches a count nibble.
bool BlockEncoder::listIndex(const UserStrArray& list, size_t& index) {
    for (index = 0; index < lists_.size(); ++index)
        if (lists_[index] == list) return true;
    if (lists_.size() >= MaxTimingLists)
        return fail("the protocol needs more than " + std::to_string(MaxTimingLists) + " timing lists");
    if (list.size() > 15) return fail("a timing list has more than 15 values");
    lists_.push_back(list);
    return true;
}

// Only the first entry with '|' is handled, since the loop breaks after it. Because this runs
// before writeCodes, its parts take the lowest list indices. For example, "100,-200 | 300,-400"
// writes 2 to StateCount and registers lists 0 and 1. A later on-request data entry writes the
// same StateCount byte.
bool BlockEncoder::alternativeLists() {
    for (const Entry& e : entries_) {
        if (e.IsData || e.Durations.find('|') == std::string::npos) continue;
        TStrArray parts;
        SplitTrimmed(e.Durations, '|', parts);
        if (!putByte(StateCount, parts.size(), "the number of alternatives")) return false;
        for (const std::string& p : parts) {
            bool ok = false;
            UserStrArray v;
            ParseIntList(p, ',', ok, v);
            size_t index;
            if (!ok) return fail("the alternative \"" + p + "\" does not parse");
            if (!listIndex(v, index)) return false;
        }
        break;
    }
    return true;
}

// Accepts exactly one integer that is not the fill marker FillDuration in either sign.
bool parseItem(const std::string& text, int32_t& value) {
    bool ok = false;
    UserStrArray v;
    ParseIntList(text, ',', ok, v);
    if (!ok || v.size() != 1 || v[0] == FillDuration || v[0] == -FillDuration) return false;
    value = v[0];
    return true;
}

// The items are split on commas. For "a,b,c,x" (n = 4), a and b form a list code, c is the mark
// before the fill, and the last item is not parsed here. For a plain "x", only the group code is
// written.
bool BlockEncoder::codeFill(const Entry& e) {
    TStrArray items;
    SplitTrimmed(e.Durations, ',', items);
    size_t n = items.size();
    if (n > 2) {
        UserStrArray head(n - 2);
        for (size_t i = 0; i + 2 < n; ++i)
            if (!parseItem(items[i], head[i])) return fail("the literal \"" + e.Durations + "\" does not parse");
        size_t index;
        if (!listIndex(head, index)) return false;
        codes_.push_back(static_cast<uint8_t>(index));
    }
    if (n > 1) {
        int32_t m;
        if (!parseItem(items[n - 2], m)) return fail("the literal \"" + e.Durations + "\" does not parse");
        size_t index = lists_.size();
        for (size_t i = 0; i < lists_.size(); ++i)
            if (lists_[i].size() == 2 && lists_[i][0] == m) {
                index = i;
                break;
            }
        if (index == lists_.size()) {
            // When no two-value list starts with m, one is made from m and a space c times as
            // long. For example, m = 80 gives c = 10 and the list {80, -800}; m = 300 gives {300,
            // -900}.
            int32_t c = m <= 50 ? 20 : m <= 100 ? 10 : m <= 200 ? 5 : 3;
            if (!listIndex(UserStrArray{m, -c * m}, index)) return false;
        }
        codes_.push_back(static_cast<uint8_t>(index));
    }
    // A fill that is not met while walking a same frame's referenced elements opens a new, empty
    // group. A fill met in a same-frame walk opens none, and joins the newest group if its id is
    // in no group yet.
    if (!e.SameFrameWalk) {
        ++fillCount_;
        fillGroups_.resize(size_t(fillCount_));
    }
    int32_t group = -1;
    // A group that already holds this element id is reused, and the earliest such group wins. With
    // no group at all, group stays -1 and the code is FillOtherGroup.
    for (size_t g = 0; g < fillGroups_.size() && group < 0; ++g)
        for (uint8_t id : fillGroups_[g])
            if (id == e.ElementId) group = int32_t(g);
    if (group < 0 && fillCount_ > 0) {
        group = fillCount_ - 1;
        fillGroups_[size_t(group)].push_back(e.ElementId);
    }
    codes_.push_back(group == 0 ? FillFirstGroup : FillOtherGroup);
    return true;
}

// A data entry gives one code: DataCode or SpecialDataCode plus the digit count minus one. For
// example, an ordinary 8-digit element gives 0xC7.
bool BlockEncoder::codeEntry(const Entry& e, int32_t SymbolCount) {
    if (e.IsData) {
        if (e.DigitCount > MaxDataDigits)
            return fail("a data element of " + std::to_string(e.DigitCount) + " digits is more than the remote takes");
        codes_.push_back(static_cast<uint8_t>((e.Special ? SpecialDataCode : DataCode) + (e.DigitCount - 1)));
        if (e.Special) {
            // The number of states is SymbolCount raised to the digit count. For example, 2
            // symbols and 3 digits give 8.
            long double states = std::nearbyint(std::pow(static_cast<long double>(SymbolCount), e.DigitCount));
            if (!putByte(StateCount, states > 255 ? 256 : size_t(states), "the state count")) return false;
        }
        return true;
    }
    if (e.Durations.find('|') != std::string::npos) {
        // The lists for the alternatives were already registered by alternativeLists, so one code
        // is enough here.
        codes_.push_back(AltCode);
        return true;
    }
    if (e.Durations.find_first_of("xX") != std::string::npos) return codeFill(e);
    bool ok = false;
    UserStrArray v;
    ParseIntList(e.Durations, ',', ok, v);
    if (!ok) return fail("the literal \"" + e.Durations + "\" does not parse");
    size_t index;
    if (!listIndex(v, index)) return false;
    codes_.push_back(static_cast<uint8_t>(index));
    return true;
}

bool BlockEncoder::writeCodes(int32_t SymbolCount) {
    // Rounded square root of the symbol count. For example, 2 symbols give 1, 4 give 2, 8 give 3
    // and 16 give 4.
    int64_t bitsPerDigit = static_cast<int64_t>(std::nearbyint(std::sqrt(static_cast<long double>(SymbolCount))));
    size_t keyBytes = 0;
    for (const Entry& e : entries_) {
        // At the first entry of a repeat frame, RepeatFirst stores the code position plus one, so
        // 0 can keep meaning "unset". KeyBytesBeforeRepeat stores the ordinary key-data bytes
        // counted so far.
        if (head_[RepeatFirst] == 0 && e.InRepeatFrame) {
            if (!putByte(RepeatFirst, codes_.size() + 1, "the position of the repeat codes")) return false;
            if (!putByte(KeyBytesBeforeRepeat, keyBytes, "the key data before the repeat codes")) return false;
        }
        if (!codeEntry(e, SymbolCount)) return false;
        // On-request data adds no key bytes. For example, 8 digits at 2 bits each give (16 + 7) /
        // 8 = 2 bytes.
        if (e.IsData && !e.Special) keyBytes += size_t((e.DigitCount * bitsPerDigit + 7) / 8);
        if (codes_.size() > MaxCodes) return fail("the protocol needs more codes than the block holds");
        // RepeatEnd is rewritten after each entry of a repeat frame, so it ends as the code count
        // after the last such entry.
        if (head_[RepeatFirst] != 0 && e.InRepeatFrame)
            if (!putByte(RepeatEnd, codes_.size(), "the end of the repeat codes")) return false;
    }
    head_[CodeCount] = static_cast<uint8_t>(codes_.size());
    return true;
}

// Each item's start offset and value count are recorded. An item that begins with a space gets two
// zero bytes first. Symbol values are scaled by the root's TimeUnit, while list values are taken
// at scale 1. lastMark carries from item to item within one call and affects how spaces are
// converted.
bool BlockEncoder::timings(const std::vector<UserStrArray>& items, int64_t Scale, TimingSection& out) {
    bool carrier = root_.Carrier != 0;
    uint32_t lastMark = 0;
    for (const UserStrArray& item : items) {
        out.starts.push_back(out.bytes.size());
        out.counts.push_back(item.size());
        if (!item.empty() && item[0] < 0) out.bytes.insert(out.bytes.end(), 2, 0);
        for (int32_t v : item) {
            int64_t us = int64_t(v) * Scale;
            uint32_t ticks;
            if (v > 0) {
                if (!UsbMarkTicks(us, ticks)) return fail("a mark of " + std::to_string(us) + " us is too long");
                WriteUsbMark(out.bytes, ticks);
                lastMark = ticks;
            } else {
                if (!UsbSpaceTicks(us, carrier, lastMark, ticks))
                    return fail("a space of " + std::to_string(-us) + " us is too long");
                WriteUsbSpace(out.bytes, ticks);
            }
        }
    }
    return true;
}

bool startsWithSpace(const std::vector<UserStrArray>& items) {
    for (const UserStrArray& i : items)
        if (!i.empty() && i[0] < 0) return true;
    return false;
}

bool uniformCount(const std::vector<UserStrArray>& items) {
    for (const UserStrArray& i : items)
        if (i.size() != items.front().size()) return false;
    return true;
}

// Packs two counts per byte, with the even index in the low nibble. For example, counts {3, 2, 5}
// give the bytes 0x23 and 0x05.
Bytes countNibbles(const std::vector<size_t>& counts) {
    Bytes out((counts.size() + 1) / 2, 0);
    for (size_t i = 0; i < counts.size(); ++i)
        out[i / 2] |= static_cast<uint8_t>((counts[i] & 0x0F) << (i % 2 ? 4 : 0));
    return out;
}

bool BlockEncoder::layOut(int32_t SymbolCount, TSSByteArray& Block) {
    TimingSection sym, lst;
    if (!timings(symbols_, root_.TimeUnit, sym) || !timings(lists_, 1, lst)) return false;
    bool listsUniform = lists_.empty() || uniformCount(lists_);
    // Layout 2 stores a single value count for all symbols and one for all lists. It therefore
    // needs uniform counts and no item that starts with a space; otherwise layout 3 is used.
    if (layout_ == 2 && (startsWithSpace(symbols_) || startsWithSpace(lists_) || !symbolsUniform_ || !listsUniform))
        layout_ = 3;
    for (size_t c : sym.counts)
        if (c > 15) return fail("a symbol has more than 15 values");
    Bytes body;
    size_t base = Header;
    // Layout 2: the header holds the value counts of the first symbol and the first list, and the
    // body is the symbol timings followed by the list timings, whose start goes to Pos10.
    if (layout_ == 2) {
        head_[Pos11] = static_cast<uint8_t>(symbols_.front().size());
        head_[Pos12] = static_cast<uint8_t>(lists_.empty() ? 0 : lists_.front().size());
        body = sym.bytes;
        if (!putByte(Pos10, base + body.size(), "the position of the list timings")) return false;
        body.insert(body.end(), lst.bytes.begin(), lst.bytes.end());
    } else {
        // Layouts 1 and 3 use this order: one offset byte per item, then the count nibbles of the
        // symbols and of the lists, then the timings.
        size_t offsets = symbols_.size() + lists_.size();
        if (!putByte(Pos12, base + symbols_.size(), "the position of the list offsets")) return false;
        Bytes symNibbles = countNibbles(sym.counts), listNibbles = countNibbles(lst.counts);
        // For example, 2 symbols and 3 lists give offset bytes at 13 to 17 and Pos12 = 15. Symbol
        // nibbles go at 18 (one byte), list nibbles at 19 (two bytes), and symbol timings start at
        // 21.
        size_t symNib = base + offsets, listNib = symNib + symNibbles.size();
        size_t symAt = listNib + listNibbles.size(), listAt = symAt + sym.bytes.size();
        if (!putByte(Pos10, symNib, "the position of the symbol counts") ||
            !putByte(Pos11, listNib, "the position of the list counts"))
            return false;
        for (size_t s : sym.starts) body.push_back(static_cast<uint8_t>(symAt + s));
        for (size_t s : lst.starts) body.push_back(static_cast<uint8_t>(listAt + s));
        // Offsets only grow, so checking the last one covers all of them.
        size_t lastOffset = lst.starts.empty() ? symAt + sym.starts.back() : listAt + lst.starts.back();
        if (lastOffset > 0xFF)
            return fail("the timings do not fit the block's one-byte offsets");
        body.insert(body.end(), symNibbles.begin(), symNibbles.end());
        body.insert(body.end(), listNibbles.begin(), listNibbles.end());
        body.insert(body.end(), sym.bytes.begin(), sym.bytes.end());
        body.insert(body.end(), lst.bytes.begin(), lst.bytes.end());
    }
    if (!putByte(CodesPos, base + body.size(), "the position of the codes")) return false;
    head_[DigitWidth] = static_cast<uint8_t>(UsbDigitWidth(SymbolCount));
    // For example, two fill groups in layout 3 give a layout byte of 0x23.
    int32_t pattern = fillCount_ == 0 ? 0 : fillCount_ == 1 ? 1 : 2;
    head_[LayoutByte] = static_cast<uint8_t>(pattern * 16 + layout_);
    // The position becomes zero-based again now that 0 no longer needs to mean "unset".
    if (head_[RepeatFirst] != 0) --head_[RepeatFirst];
    Block = head_;
    Block.insert(Block.end(), body.begin(), body.end());
    Block.insert(Block.end(), codes_.begin(), codes_.end());
    // The checksum is the last byte, and the length check includes it.
    Block.push_back(ByteSum(Block));
    if (Block.size() > MaxBlockLength)
        return fail("the function block needs " + std::to_string(Block.size()) + " bytes, more than " +
                    std::to_string(MaxBlockLength));
    return true;
}

// Build returns the block length, or Symbol2WithoutSymbol3, TooFewSymbols or BeyondFormat. A
// symbol 3 set with symbol 2 blank is moved into symbol 2 of the view's root, which changes the
// view.
int32_t BlockEncoder::Build(int32_t& SymbolCount, TSSByteArray& Block) {
    Block.clear();
    if (!UsbCarrierBytes(root_.Carrier, head_[CarrierA], head_[CarrierB])) {
        fail("the carrier of " + std::to_string(root_.Carrier) + " Hz is beyond the remote's timer");
        return BeyondFormat;
    }
    bool empty2 = IsBlankText(root_.Symbols[2].view()), empty3 = IsBlankText(root_.Symbols[3].view());
    if (empty2 && !empty3) root_.Symbols[2] = root_.Symbols[3];
    else if (!empty2 && empty3) {
        fail("symbol 2 is set and symbol 3 is empty");
        return Symbol2WithoutSymbol3;
    }
    if (!readSymbols(SymbolCount)) return BeyondFormat;
    if (SymbolCount < 2) {
        fail("the protocol has fewer than two symbols");
        return TooFewSymbols;
    }
    if (!collectEntries(SymbolCount) || !alternativeLists() || !writeCodes(SymbolCount) ||
        !layOut(SymbolCount, Block)) {
        Block.clear();
        return BeyondFormat;
    }
    return static_cast<int32_t>(Block.size());
}

} // namespace

int32_t UsbDigitWidth(int32_t SymbolCount) {
    if (SymbolCount <= 2) return 1;
    if (SymbolCount <= 4) return 2;
    if (SymbolCount <= 8) return 3;
    return 4;
}

int32_t BuildFunctionBlock(TMyTeeView& View, int32_t& SymbolCount, int32_t& FillCorrection, TSSByteArray& Block,
                           std::string* Error) {
    // Both outputs are zeroed first, and FillCorrection is not changed afterwards. Error is set
    // only through a non-null pointer, and is cleared on success.
    FillCorrection = 0;
    SymbolCount = 0;
    std::string error;
    int32_t result;
    if (!View.RootRec()) {
        error = "the protocol has no root record";
        result = BeyondFormat;
    } else {
        result = BlockEncoder(View, error).Build(SymbolCount, Block);
    }
    if (Error) *Error = result < 0 ? error : std::string();
    return result;
}

namespace {

// The fixed block of the no-carrier code, with its length byte.
constexpr uint8_t Pid0119Table[] = {
    0x59, 0x08, 0x04, 0x00, 0x00, 0x02, 0x07, 0x02, 0x07, 0x01, 0x4A, 0x22, 0x02, 0x04, 0x51, 0xB5,
    0xFF, 0x3D, 0xF9, 0x00, 0xB5, 0xFF, 0x2C, 0xF2, 0x00, 0xB5, 0xFF, 0x02, 0xDD, 0x00, 0xB5, 0xFF,
    0x1C, 0xE4, 0x00, 0xB5, 0xFF, 0x3D, 0xF9, 0x00, 0xB5, 0xFF, 0x05, 0xDD, 0x00, 0xB5, 0xFF, 0x0D,
    0xE4, 0x00, 0xB5, 0xFF, 0x2C, 0xF2, 0x00, 0xB5, 0xFF, 0x3D, 0xF9, 0x00, 0xB5, 0xFF, 0x0D, 0xE4,
    0x00, 0xB5, 0xFF, 0x0D, 0xE4, 0x00, 0xB5, 0xFF, 0x3D, 0xF9, 0x00, 0x2E, 0xC0, 0xCD, 0xC9, 0xCD,
    0xC9, 0xC0, 0x21, 0x31, 0x25, 0x35, 0x20, 0x30, 0x24, 0x34,
};

// Binary digits of Value (Digits of them, most significant first), each written
// as two base-four digits, read as one base-four number.
uint64_t pairCode(int64_t Value, int32_t Digits, bool Complement, bool MarkFirst) {
    // Each binary digit becomes one 4-bit pair, shifted in with the most significant digit first.
    // For example, Value 5 with 3 digits gives 0x7, 0x8, 0x7, that is 0x787. Complement swaps 0x07
    // and 0x08. MarkFirst replaces only the top digit's pair.
    uint64_t code = 0;
    for (int32_t i = Digits - 1; i >= 0; --i) {
        bool one = ((static_cast<uint64_t>(Value) >> i) & 1) != 0;
        uint64_t pair;
        if (MarkFirst && i == Digits - 1) pair = one ? 0x0C /*30*/ : 0x03 /*03*/;
        else if (one != Complement) pair = 0x07; /* 13 */
        else pair = 0x08;                        /* 20 */
        code = (code << 4) | pair;
    }
    return code;
}

void appendLow(TSSByteArray& Out, uint64_t Value, size_t Count) {
    // Writes the low Count bytes of Value, least significant byte first.
    for (size_t i = 0; i < Count; ++i) Out.push_back(static_cast<uint8_t>(Value >> (8 * i)));
}

} // namespace

void BuildPid0119Block(const std::vector<TInt64Arr>& Keys, TSSByteArray& FunctionBlock, TSSByteArray& KeyData) {
    FunctionBlock.assign(std::begin(Pid0119Table), std::end(Pid0119Table));
    KeyData.clear();
    // Each key gives 16 bytes: a 0, then 4 bytes for 7 digits of the first value, 3 for 5 digits
    // of the second, the complemented forms of both (the last one mark-first), and a closing 0. A
    // missing value counts as 0.
    for (const TInt64Arr& k : Keys) {
        int64_t a = k.size() > 0 ? k[0] : 0, b = k.size() > 1 ? k[1] : 0;
        KeyData.push_back(0);
        appendLow(KeyData, pairCode(a, 7, false, false), 4);
        appendLow(KeyData, pairCode(b, 5, false, false), 3);
        appendLow(KeyData, pairCode(a, 7, true, false), 4);
        appendLow(KeyData, pairCode(b, 5, true, true), 3);
        KeyData.push_back(0);
    }
}

// ASCII comparison that ignores case.
bool IsPid0119(std::string_view Pid) { return EqualsNoCaseAscii(Pid, "PID0119"); }

} // namespace irt
