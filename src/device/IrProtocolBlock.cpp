/*
 * Turns one protocol of a group into the block the remote reads, and into each key's key data. It
 * also holds the tick and carrier arithmetic that the image reader shares. BlockWriter encodes the
 * first key and derives the flags byte from the repeat pattern and symbol kind. It then writes the
 * divisor and symbol ticks, walks each frame's elements into entries, and emits codes, shared
 * mark/space pairs and once-stored values before assembling the head. KeyDataWriter repeats the
 * same walk with the same ValuePlanner and ValueCoding, and BuildProtocolKeyData checks each key's
 * byte count against IrBlockKeyDataBytes. Errors are thrown as BlockFailure and come back from the
 * two Build functions as irblock codes.
 */
#include "device/IrProtocolBlock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/AsciiCase.h"
#include "platform/IntText.h"
#include "protocol/DurationText.h"
#include "protocol/RadixDigits.h"

namespace irt {

namespace {

// Head layout: 0 length, 1 flags, 2 carrier divisor, 3 first repeat code plus one, 4 repeat end, 5
// first code of a later frame, 6 to 21 symbol ticks, 22 code count.
constexpr size_t HeadSize = 23; // length, flags, divisor, three positions, 16 symbol bytes, code count
constexpr size_t SymbolPos = 6;
constexpr size_t SymbolRoom = 16;
constexpr size_t MaxCodes = 255;
// A pair index has to fit in the six bits a pair code leaves for it.
constexpr size_t MaxPairs = 64;
constexpr size_t MaxBlockLength = 255;
// A space's magnitude must stay below this so that the layout flags above bit 20 can be added and
// stripped again.
constexpr int64_t SpaceFieldLimit = int64_t(1) << 20;
// Layout flags of a pair's space live in bits 20 to 23, and the reader sees them as nibbles 1, 2,
// 4 and 8.
constexpr int64_t FlagMarkAlone = 0x100000;
constexpr int64_t FlagSpaceThenMark = 0x200000;
constexpr int64_t FlagSpaceAlone = 0x400000;
constexpr int64_t FlagAlternative = 0x800000;

struct BlockFailure {
    int32_t code;
};

// Every failure unwinds to BuildProtocolBlock or BuildProtocolKeyData, which return its code.
[[noreturn]] void fail(int32_t code) { throw BlockFailure{code}; }

// A data element's Durations text holds its digit count, which must be 0 to 255.
int32_t digitCountOf(const TProtocolElementRec& e) {
    int32_t n = 0;
    if (!TryStrToInt(TrimBlanks(e.Durations.view()), n) || n < 0 || n > 255) fail(irblock::BadDigitCount);
    return n;
}

// One element as the frames are walked: the element of the walked frame and,
// for a copy or inverse, the element whose content it sends.
struct WalkItem {
    uint8_t FrameIndex = 0;
    bool InRepeatFrame = false;
    int32_t Period = 0;
    const TProtocolElementRec* Element = nullptr;
    TProtocolElementRec* Source = nullptr; // null: the element sends its own content
    bool Inverse = false;
};

// A frame that copies or inverts another walks that frame's elements but keeps its own index and
// repeat flag; the period comes from the walked frame.
template <typename Visit>
void walkElements(const TMyTeeView& View, Visit&& visit) {
    for (size_t fi = 0; fi < View.FrameCount(); ++fi) {
        TMyTeeMode* frame = View.Frame(fi);
        const TProtocolFrameRec* fr = frame->FrameRec();
        if (!fr) fail(irblock::BadReference);
        TMyTeeMode* walked = frame;
        if (fr->SameAsFrame >= 0 || fr->InverseOfFrame >= 0) {
            walked = FindFrameNode(fr->SameAsFrame >= 0 ? fr->SameAsFrame : fr->InverseOfFrame, View);
            if (!walked || !walked->FrameRec()) fail(irblock::BadReference);
        }
        WalkItem item;
        item.FrameIndex = static_cast<uint8_t>(fi);
        item.InRepeatFrame = fr->IsRepeat != 0;
        item.Period = walked->FrameRec()->Period;
        for (size_t ei = 0; ei < walked->Count(); ++ei) {
            const TProtocolElementRec* e = walked->GetChild(ei)->ElementRec();
            if (!e) fail(irblock::BadReference);
            item.Element = e;
            item.Source = nullptr;
            item.Inverse = false;
            // An element that refers to another sends that element's content. Inverse is set only
            // through InverseOfElement, and SameAsElement wins when both are set.
            if (e->SameAsElement >= 0 || e->InverseOfElement >= 0) {
                TMyTeeMode* src =
                    FindElementNode(e->SameAsElement >= 0 ? e->SameAsElement : e->InverseOfElement, View);
                if (!src || !src->ElementRec()) fail(irblock::BadReference);
                item.Source = src->ElementRec();
                item.Inverse = e->SameAsElement < 0;
            }
            visit(item);
        }
    }
}

// How values are stored: shared by the block's value area and the key data.
struct ValueCoding {
    bool Flip = false;
    int32_t SymbolCount = 2;
    int32_t BitsPerDigit = 1;
    bool KeepOrder = false;
    bool Symbol3Moved = false;
};

// Value before the digit-order step: its low 32 bits, inverted when the symbols are flipped.
int64_t flippedValue(int64_t v, int32_t Digits, const ValueCoding& c) {
    return int64_t(InvertLowBits(static_cast<int32_t>(static_cast<uint32_t>(v)), Digits, c.Flip));
}

// Appends the stored bytes of a value whose flip step is done (v) with D digits.
void appendStoredValue(TSSByteArray& out, int64_t v, int32_t D, int32_t DigitPos, const ValueCoding& c) {
    // The byte count is the digit bits rounded up; e.g. 12 one-bit digits take two bytes.
    if (int64_t(D) * c.BitsPerDigit > 32) fail(irblock::ValueTooWide);
    size_t bytes = (size_t(D) * size_t(c.BitsPerDigit) + 7) / 8;
    uint64_t u = static_cast<uint64_t>(v);
    // A one bit becomes digit 3 at an even overall position and 1 at an odd one, while a zero bit
    // stays 0. E.g. D = 2 at DigitPos 0 with both bits set stores 0x07.
    if (c.Symbol3Moved) {
        uint64_t four = 0;
        for (int32_t i = 0; i < D; ++i)
            if ((u >> i) & 1) four |= uint64_t((DigitPos + i) % 2 == 0 ? 3 : 1) << (2 * i);
        u = four;
        bytes = (size_t(2) * size_t(D) + 7) / 8;
    } else if (c.SymbolCount >= 5 && c.SymbolCount <= 15) {
        uint64_t rest = static_cast<uint32_t>(u);
        uint64_t hex = 0;
        for (int32_t i = 0; i < D; ++i) {
            hex |= (rest % uint64_t(c.SymbolCount)) << (4 * i);
            rest /= uint64_t(c.SymbolCount);
        }
        u = hex;
    }
    // Bytes are written little-endian, and only as many as computed above.
    for (size_t i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

// Sent digit order made least significant first. With symbol 3 moved the values
// are binary (the block's four symbols only alternate the ones), so they are
// reordered as binary digits.
int64_t storedOrder(int64_t v, int32_t D, const ValueCoding& c) {
    return ReverseDigitOrder(D, static_cast<uint8_t>(c.Symbol3Moved ? 2 : c.SymbolCount), c.KeepOrder, v);
}

// Where the value of a walked data item lives. Decided once, from the item's
// source, for the block and the key data alike: what the block tells the remote
// to read from a key is exactly what the key data hold.
enum class ValuePlace {
    Zero,  // sent on request: nothing stored
    Block, // the same for every key: stored once in the value area
    Key,   // stored in each key's data
};

// Decides for each walked data item whether its value is sent as zeros, stored once in the block,
// or stored in each key.
class ValuePlanner {
public:
    ValuePlanner(const TMyTeeView& View, const TAnlsysStru& Group) : group_(Group) {
        TTrueParaArray params;
        GetUserParams(View, false, params);
        for (const auto& p : params) ids_.push_back(p.ElementId);
    }

    ValuePlace place(const WalkItem& w) const {
        const TProtocolElementRec& r = w.Source ? *w.Source : *w.Element;
        if (r.Kind == TProtocolElementRec::KindOnRequest) return ValuePlace::Zero;
        if (r.Kind == TProtocolElementRec::KindNeverParam) return ValuePlace::Key; // computed per key
        if (r.Settable == 0) return ValuePlace::Block;                              // a constant
        // A parameter by its element, however often the walk visits it.
        for (size_t n = 0; n < ids_.size(); ++n)
            if (ids_[n] == uint8_t(r.Id & 0xFF))
                return n < group_.SameFlags.size() && group_.SameFlags[n] ? ValuePlace::Block : ValuePlace::Key;
        // A settable element that is not among the user parameters is stored per key.
        return ValuePlace::Key;
    }

private:
    const TAnlsysStru& group_;
    std::vector<uint8_t> ids_;
};

// Whether an item is data follows the element whose content is sent.
bool isDataItem(const WalkItem& w) { return (w.Source ? w.Source->IsData : w.Element->IsData) != 0; }

// A data item's value with its sent digit count D: the source's value, flipped,
// cut to a copy's digit range, in stored digit order, inverted for an inverse.
int64_t storedItemValue(const WalkItem& w, const ValueCoding& c, int32_t& D) {
    const TProtocolElementRec& r = w.Source ? *w.Source : *w.Element;
    const int32_t full = digitCountOf(r);
    D = full;
    int64_t v = flippedValue(r.Value, full, c);
    // Only a copy can cut a digit range, and the range comes from the copying element; D becomes
    // the width of the range.
    const std::string range = w.Source ? TrimBlanks(w.Element->DigitRange.view()) : std::string();
    if (!range.empty()) v = ExtractDigitRange(range, full, static_cast<uint8_t>(c.SymbolCount), D, v);
    v = storedOrder(v, D, c);
    // Inversion covers all D digits' bits and comes after the reordering.
    if (w.Inverse) v = InvertLowBits64(int64_t(D) * c.BitsPerDigit, true, v);
    return v;
}

// Leading non-empty symbol strings, at most 16.
int32_t leadingSymbols(const TProtocolRootRec& root) {
    int32_t n = 0;
    while (n < 16 && !IsBlankText(root.Symbols[size_t(n)].view())) ++n;
    return n;
}

// The high flag nibble comes from the frames' repeat flags: 0000 for no repeat frame, 0001 for
// all, 0010 when repeat frames only follow plain ones, and 1001 when a plain frame follows a
// repeat.
std::string repeatPattern(const TMyTeeView& View) {
    bool any = false, all = true, clearAfterSet = false, seenSet = false;
    for (size_t i = 0; i < View.FrameCount(); ++i) {
        const TProtocolFrameRec* f = View.Frame(i)->FrameRec();
        bool rep = f && f->IsRepeat != 0;
        any |= rep;
        all &= rep;
        if (!rep && seenSet) clearAfterSet = true;
        seenSet |= rep;
    }
    if (!any) return "0000";
    if (clearAfterSet) return "1001";
    return all ? "0001" : "0010";
}

// The symbol-kind code of the flags byte; empty when the protocol has none.
std::string symbolKindCode(const TMyTeeView& View, int32_t& Kind) {
    const TProtocolRootRec& root = *View.RootRec();
    const bool carrier = root.Carrier > 0;
    const int32_t n = leadingSymbols(root);
    Kind = 0;
    if (EqualsNoCaseAscii(root.PID.view(), "PID0292")) return "1010";
    // Five or more symbols need a carrier; without one the empty result fails flagsByte's length
    // check.
    if (n >= 5) {
        Kind = 3;
        return carrier ? "0011" : "";
    }
    if (n >= 3) {
        Kind = 2;
        return carrier ? "0101" : "0111";
    }
    // With one or two symbols, a one-duration symbol selects 0010. A symbol with any other count
    // besides 0 and 2 needs a carrier and two symbols, and gives 1000 when the other symbol has
    // two durations, else 0100.
    UserStrArray list;
    int32_t counts[2] = {0, 0};
    for (int32_t i = 0; i < n; ++i) counts[i] = ParseDurations(root.Symbols[size_t(i)].view(), list);
    for (int32_t i = 0; i < n; ++i) {
        if (counts[i] == 0 || counts[i] == 2) continue;
        if (counts[i] == 1) {
            Kind = 4;
            return "0010";
        }
        Kind = 5;
        if (n < 2 || !carrier) return "";
        return counts[1 - i] == 2 ? "1000" : "0100";
    }
    // When every symbol has two or no durations, the code depends on whether symbols start with a
    // mark; a mark-first protocol without a carrier gets 0110.
    if (SymbolsStartWithMark(View)) {
        Kind = 0;
        return carrier ? "0000" : "0110";
    }
    Kind = 1;
    return "0001";
}

// Builds one group's block. Its member lists only grow, so each instance serves one build.
class BlockWriter {
public:
    BlockWriter(TIRDecoding& engine, TMyTeeView& view, const TAnlsysStru& group, uint8_t chip)
        : engine_(engine), view_(view), group_(group), tick_(IrTickMicros(chip)), chip_(chip) {}

    int32_t build(TSSByteArray& Block, int32_t& SymbolCount, int32_t& BitsPerDigit, bool& Flip,
                  bool Symbol3Moved) {
        if (!view_.RootRec() || group_.Keys.empty()) fail(irblock::NotExpressible);
        const TProtocolRootRec& root = *view_.RootRec();
        head_.assign(HeadSize, 0);
        // The first key is encoded before anything reads the protocol's values, as
        // BuildProtocolKeyData does for each key; a failed encode ends the build.
        encodeFirstKey();
        // flagsByte sets kind_, which writeSymbols needs to decide Flip.
        head_[1] = flagsByte();
        int64_t div = IrCarrierDivisor(root.Carrier, chip_);
        // A chip 5 divisor is not range-checked; only its low byte is stored.
        if (chip_ != 5 && (div < 0 || div > 255)) fail(irblock::BadCarrier);
        head_[2] = static_cast<uint8_t>(div);
        writeSymbols(root, SymbolCount, BitsPerDigit, Flip);
        // coding_ has to be set before collectEntries stores any value.
        coding_ = ValueCoding{Flip, SymbolCount, BitsPerDigit, root.DigitOrder != 0, Symbol3Moved};
        collectEntries();
        writeCodes();
        return assemble(Block);
    }

private:
    void encodeFirstKey() {
        engine_.SetProtocol(&view_);
        engine_.RepeatCount = 1;
        engine_.SetParams(group_.Keys.front().Values);
        if (engine_.Encode() != TIRDecoding::EncodeResult::Ok) fail(irblock::EncodeFailed);
    }

    uint8_t flagsByte() {
        // The repeat nibble and the kind nibble are joined and read as binary; e.g. 0001 then 0000
        // gives 0x10.
        std::string text = repeatPattern(view_);
        if (EqualsNoCaseAscii(view_.RootRec()->PID.view(), "PID6667")) {
            text += "1001";
            kind_ = 0;
        } else {
            text += symbolKindCode(view_, kind_);
        }
        // An empty kind code leaves four characters and fails here.
        if (text.size() != 8) fail(irblock::NotExpressible);
        return static_cast<uint8_t>(std::strtoul(text.c_str(), nullptr, 2));
    }

    // units are protocol time units. With replaceLowByte, a tick count whose low byte is zero gets
    // bit 0 set.
    uint16_t symbolTicks(int64_t units, bool replaceLowByte) const {
        int64_t t = IrTicks(units * int64_t(view_.RootRec()->TimeUnit), tick_);
        if (t > 0xFFFF) fail(irblock::TickOverflow);
        return static_cast<uint16_t>(replaceLowByte ? IrStoredTicks(uint32_t(t)) : uint32_t(t));
    }

    void putSymbol(size_t& at, int64_t units, bool replaceLowByte = true) {
        // Symbols must end before position 22, which holds the code count.
        if (at + 2 > SymbolPos + SymbolRoom) fail(irblock::NotExpressible);
        uint16_t t = symbolTicks(units, replaceLowByte);
        head_[at] = static_cast<uint8_t>(t);
        head_[at + 1] = static_cast<uint8_t>(t >> 8);
        at += 2;
    }

    void writeSymbols(const TProtocolRootRec& root, int32_t& SymbolCount, int32_t& BitsPerDigit, bool& Flip) {
        // Symbol 2 set while symbol 3 is blank is refused.
        if (IsBlankText(root.Symbols[3].view()) && !IsBlankText(root.Symbols[2].view()))
            fail(irblock::NotExpressible);
        SymbolCount = leadingSymbols(root);
        if (SymbolCount < 2) fail(irblock::TooFewSymbols);
        // Two symbols give 1 bit per digit, three or four give 2 bits, and more give 4 bits.
        BitsPerDigit = SymbolCount == 2 ? 1 : SymbolCount <= 4 ? 2 : 4;
        std::vector<UserStrArray> sym(static_cast<size_t>(SymbolCount));
        for (int32_t i = 0; i < SymbolCount; ++i) ParseDurations(root.Symbols[size_t(i)].view(), sym[size_t(i)]);
        const int64_t first = sym[0].empty() ? 0 : sym[0][0];
        // Flip is set when kind 1's first symbol starts with a space or kind 4's starts with a
        // mark. The two symbols are then written swapped, and values are inverted through
        // flippedValue.
        Flip = (kind_ == 1 && first < 0) || (kind_ == 4 && first > 0);
        size_t at = SymbolPos;
        if (SymbolCount == 2) {
            const UserStrArray& a = sym[Flip ? 1 : 0];
            const UserStrArray& b = sym[Flip ? 0 : 1];
            // Each symbol has room for four values; cutting one would send other timings.
            if (a.size() > 4 || b.size() > 4) fail(irblock::SymbolTooLong);
            for (int32_t v : a) putSymbol(at, v);
            // The second symbol always starts at position 14, after the four slots of the first.
            at = SymbolPos + 8;
            for (int32_t v : b) putSymbol(at, v);
        } else if (SymbolCount <= 4) {
            const bool fixedPairs = EqualsNoCaseAscii(root.PID.view(), "PID6667");
            for (auto& s : sym) {
                // For this protocol every symbol is cut or zero-padded to exactly two durations.
                if (fixedPairs) s.resize(2, 0);
                if (s.size() > 2) fail(irblock::NotExpressible);
                for (int32_t v : s) putSymbol(at, v);
            }
        } else {
            // With five or more symbols, symbol 0 is stored, then the raw tick difference between
            // the second durations of symbols 1 and 0.
            if (sym[0].size() < 2 || sym[1].size() < 2) fail(irblock::NotExpressible);
            for (int32_t v : sym[0]) putSymbol(at, v);
            putSymbol(at, int64_t(sym[1][1]) - int64_t(sym[0][1]), false);
        }
    }

    void collectEntries() {
        const ValuePlanner planner(view_, group_);
        walkElements(view_, [&](const WalkItem& w) {
            // At most 256 entries, so Ordinal, the entry's index, never wraps.
            if (entries_.size() >= 256) fail(irblock::TooManyCodes);
            TTransCodeRec t;
            t.FrameIndex = w.FrameIndex;
            t.InRepeatFrame = w.InRepeatFrame;
            t.Ordinal = static_cast<uint8_t>(entries_.size());
            if (isDataItem(w)) {
                const ValuePlace place = planner.place(w);
                int32_t digits = 0;
                t.IsData = true;
                // On-request values are sent as zeros and stored nowhere.
                t.Special = place == ValuePlace::Zero;
                t.InBlock = place == ValuePlace::Block;
                t.Value = storedItemValue(w, coding_, digits);
                t.DigitCount = static_cast<uint8_t>(digits);
            } else {
                // A non-data item becomes a literal of durations, taken from the source when the
                // item is a copy.
                literal(t, (w.Source ? *w.Source : *w.Element).Durations.view(), w.Period);
            }
            entries_.push_back(std::move(t));
        });
    }

    static void literal(TTransCodeRec& t, std::string_view text, int32_t period) {
        // A '|' in the text marks an alternative literal, which gets a pair of its own.
        t.Special = text.find('|') != std::string_view::npos;
        t.Durations = std::string(text);
        t.Period = period;
    }

    void code(uint8_t c) {
        if (codes_.size() >= MaxCodes) fail(irblock::TooManyCodes);
        codes_.push_back(c);
    }

    // Positions are recorded as code counts during the walk. firstLater_ marks where the first
    // later-frame entry starts, and head_[3] holds the first repeat-frame code's index plus one,
    // so 0 means none. repeatEnd_ moves past each repeat-frame entry and so ends after the last
    // one.
    void writeCodes() {
        int32_t digitPos = 0;
        for (const auto& t : entries_) {
            const size_t l = codes_.size();
            if (firstLater_ < 0 && t.FrameIndex > 0) firstLater_ = int32_t(l);
            if (head_[3] == 0 && t.InRepeatFrame) head_[3] = static_cast<uint8_t>(l + 1);
            if (t.IsData)
                dataCodes(t, digitPos);
            else
                literalCodes(t);
            if (head_[3] != 0 && t.InRepeatFrame) repeatEnd_ = int32_t(codes_.size());
        }
    }

    // A value is split into 8-bit chunks, one code each, and block-stored chunks add 0x10. E.g. 12
    // binary digits give 0x87 then 0x83, and 5 two-bit digits give 0x83 then 0x80.
    void dataCodes(const TTransCodeRec& t, int32_t& digitPos) {
        if (t.Special) {
            // A special code carries the digit count in its low nibble, so it allows 1 to 16
            // digits.
            if (t.DigitCount < 1 || t.DigitCount > 16) fail(irblock::BadDigitCount);
            code(static_cast<uint8_t>(0xA0 + (t.DigitCount - 1)));
        } else {
            int32_t bits = t.DigitCount * coding_.BitsPerDigit;
            const int32_t perChunk = 8 / coding_.BitsPerDigit;
            while (bits > 0) {
                int32_t digits = bits >= 8 ? perChunk : bits / coding_.BitsPerDigit;
                code(static_cast<uint8_t>(0x80 + (t.InBlock ? 0x10 : 0) + (digits - 1)));
                bits -= 8;
            }
            if (t.InBlock) appendStoredValue(values_, t.Value, t.DigitCount, digitPos, coding_);
        }
        // digitPos counts every data item's digits, stored or not, so the 3/1 alternation lines up
        // between block and key data.
        digitPos += t.DigitCount;
    }

    // A regular literal reuses an identical pair; an alternative pair always gets a new entry.
    size_t pairIndex(int64_t mark, int64_t space, bool share) {
        if (share)
            for (size_t i = 0; i < pairs_.size(); ++i)
                if (pairs_[i].Mark == mark && pairs_[i].Space == space) return i;
        if (pairs_.size() >= MaxPairs) fail(irblock::TooManyPairs);
        if (mark < 0 || IrTicks(mark, tick_) > 0xFFFF) fail(irblock::TickOverflow);
        pairs_.push_back({mark, space});
        return pairs_.size() - 1;
    }

    // Adds a layout flag to a space's magnitude; e.g. FlagSpaceAlone with -9000 gives 0x400000 +
    // 9000.
    static int64_t flagged(int64_t flag, int64_t space) {
        int64_t s = std::llabs(space);
        if (s >= SpaceFieldLimit) fail(irblock::TickOverflow);
        return flag + s;
    }

    void literalCodes(const TTransCodeRec& t) {
        bool ok = true;
        UserStrArray list;
        if (t.Special) {
            TStrArray parts;
            SplitTrimmed(t.Durations, '|', parts);
            if (parts.size() != 2) fail(irblock::NotExpressible);
            ParseIntList(parts[0], ',', ok, list);
            if (!ok || list.size() != 2) fail(irblock::NotExpressible);
            // Only the part before '|' is encoded, and it must hold exactly one mark and one
            // space.
            code(static_cast<uint8_t>(pairIndex(list[0], flagged(FlagAlternative, list[1]), false)));
            return;
        }
        // A blank literal sends nothing.
        if (IsBlankText(t.Durations)) return;
        ParseIntList(t.Durations, ',', ok, list);
        if (!ok) fail(irblock::NotExpressible);
        // A fill pair needs an X in the text and a space equal to the period, which cutPairs puts
        // in place of the fill duration.
        const bool fills = ToUpperAscii(t.Durations).find('X') != std::string::npos;
        for (const auto& [mark, space] : cutPairs(list, t.Period)) {
            size_t i = pairIndex(mark, space, true);
            bool fill = fills && (std::llabs(space) % SpaceFieldLimit) == t.Period;
            code(static_cast<uint8_t>((fill ? 0x40 : 0x00) + i));
        }
    }

    // Splits durations into mark/space pairs. A lone space or a space then a mark becomes one
    // flagged pair; a longer leading space gets a zero mark before it, and a trailing mark gets a
    // flag-only space. E.g. 560,-560,560 gives (560,-560) and (560, FlagMarkAlone).
    static std::vector<TIRWaveStru> cutPairs(UserStrArray list, int32_t period) {
        std::vector<int64_t> v(list.begin(), list.end());
        for (auto& x : v)
            if (x == -int64_t(FillDuration)) x = -int64_t(period);
        std::vector<TIRWaveStru> out;
        if (v.empty()) return out;
        if (v[0] < 0) {
            if (v.size() == 1) return {{0, flagged(FlagSpaceAlone, v[0])}};
            if (v.size() == 2) return {{v[1], flagged(FlagSpaceThenMark, v[0])}};
            v.insert(v.begin(), 0);
        }
        if (v.back() > 0) v.push_back(FlagMarkAlone);
        if (v.size() % 2 != 0) fail(irblock::NotExpressible);
        for (size_t i = 0; i < v.size(); i += 2) {
            if (v[i + 1] < 0 && -v[i + 1] >= SpaceFieldLimit) fail(irblock::TickOverflow);
            out.push_back({v[i], v[i + 1]});
        }
        return out;
    }

    // Each pair takes 2 bytes of mark ticks, then 3 bytes holding the space ticks in the low 20
    // bits with the flag nibble kept above, all little-endian.
    void appendPairs(TSSByteArray& out) const {
        for (const auto& p : pairs_) {
            uint32_t mark = IrStoredTicks(uint32_t(IrTicks(p.Mark, tick_)));
            int64_t s = std::llabs(p.Space);
            uint32_t field = uint32_t(s & 0xF00000) | uint32_t(IrTicks(s % SpaceFieldLimit, tick_) & 0xFFFFF);
            field = IrStoredTicks(field);
            out.push_back(static_cast<uint8_t>(mark));
            out.push_back(static_cast<uint8_t>(mark >> 8));
            out.push_back(static_cast<uint8_t>(field));
            out.push_back(static_cast<uint8_t>(field >> 8));
            out.push_back(static_cast<uint8_t>(field >> 16));
        }
    }

    // A missing repeat end or later frame defaults to the code count.
    int32_t assemble(TSSByteArray& Block) {
        const uint8_t c = static_cast<uint8_t>(codes_.size());
        head_[22] = c;
        head_[4] = static_cast<uint8_t>(repeatEnd_ >= 0 ? repeatEnd_ : c);
        head_[5] = static_cast<uint8_t>(firstLater_ >= 0 ? firstLater_ : c);
        TSSByteArray out = head_;
        out.insert(out.end(), codes_.begin(), codes_.end());
        appendPairs(out);
        out.insert(out.end(), values_.begin(), values_.end());
        if (out.size() > MaxBlockLength) fail(irblock::TooLong);
        // The length byte counts itself.
        out[0] = static_cast<uint8_t>(out.size());
        Block = std::move(out);
        return int32_t(Block.size());
    }

    TIRDecoding& engine_;
    TMyTeeView& view_;
    const TAnlsysStru& group_;
    long double tick_;
    uint8_t chip_;
    int32_t kind_ = 0;
    ValueCoding coding_;
    TSSByteArray head_;
    std::vector<TTransCodeRec> entries_;
    std::vector<uint8_t> codes_;
    std::vector<TIRWaveStru> pairs_;
    TSSByteArray values_;
    int32_t firstLater_ = -1;
    int32_t repeatEnd_ = -1;
};

// Key data of one key: the values that are not stored once in the block.
class KeyDataWriter {
public:
    // coding_ must match what BuildProtocolBlock returned for this group's block, or the key bytes
    // would not line up with its codes.
    KeyDataWriter(TMyTeeView& view, const TAnlsysStru& group, const ValueCoding& c)
        : view_(view), group_(group), coding_(c) {}

    void write(TSSByteArray& out) {
        const ValuePlanner planner(view_, group_);
        int32_t digitPos = 0;
        // Uses the same walk and planner as collectEntries, so the bytes come in the order of the
        // block's key-data codes and only for items placed in the key.
        walkElements(view_, [&](const WalkItem& w) {
            if (!isDataItem(w)) return;
            int32_t digits = 0;
            const int64_t v = storedItemValue(w, coding_, digits);
            if (planner.place(w) == ValuePlace::Key) appendStoredValue(out, v, digits, digitPos, coding_);
            digitPos += digits;
        });
    }

private:
    TMyTeeView& view_;
    const TAnlsysStru& group_;
    ValueCoding coding_;
};

} // namespace

// Counts the codes that read a key byte (top nibble 8), in a block passed without its length byte;
// a code list running past the block gives 0. E.g. codes 0x87, 0x97 and 0x83 give 2.
size_t IrBlockKeyDataBytes(std::span<const uint8_t> Block) {
    constexpr size_t countAt = HeadSize - 2; // HeadSize counts the length byte
    if (Block.size() <= countAt || Block[countAt] > Block.size() - countAt - 1) return 0;
    const auto codes = Block.subspan(countAt + 1, Block[countAt]);
    return size_t(std::count_if(codes.begin(), codes.end(), [](uint8_t c) { return (c & 0xF0) == 0x80; }));
}

long double IrTickMicros(uint8_t ChipType) { return ChipType == 5 ? 6.013L : 6.70391L; }

// Rounded and always non-negative, so a signed space can be passed in.
int64_t IrTicks(int64_t Micros, long double Tick) {
    return std::llabs(static_cast<int64_t>(std::nearbyint(static_cast<long double>(Micros) / Tick)));
}

// A count whose low byte is zero gets bit 0 set; e.g. 0x300 is stored as 0x301.
uint32_t IrStoredTicks(uint32_t Ticks) { return (Ticks & 0xFF) == 0 ? Ticks | 1 : Ticks; }

// No carrier gives divisor 0. E.g. chip 0 at 38000 Hz: 1790000 / 38000 - 1 ≈ 46.1, rounded to 46.
int64_t IrCarrierDivisor(int32_t Carrier, uint8_t ChipType) {
    if (Carrier == 0) return 0;
    const long double f = Carrier;
    long double d;
    if (ChipType == 0)
        d = 1790000.0L / f - 1;
    else if (ChipType == 5)
        d = 4097 - (4000000.0L / 3) / f;
    else
        d = 3580000.0L / f - 1;
    return static_cast<int64_t>(std::nearbyint(d));
}

std::string IrBlockErrorText(int32_t Code) {
    switch (Code) {
    case irblock::NotExpressible: return "the protocol cannot be expressed as a block";
    case irblock::TooFewSymbols: return "the protocol has fewer than two symbols";
    case irblock::TooLong: return "the block would be longer than 255 bytes";
    case irblock::TooManyCodes: return "the block would need more than 255 codes";
    case irblock::TooManyPairs: return "the protocol needs more than 64 distinct mark/space pairs";
    case irblock::TickOverflow: return "a duration is too long for its field";
    case irblock::BadDigitCount: return "a data element has an unusable digit count";
    case irblock::EncodeFailed: return "the protocol cannot be encoded";
    case irblock::BadReference: return "the protocol refers to a frame or element it does not have";
    case irblock::BadCarrier: return "the carrier is out of the remote's range";
    case irblock::ValueTooWide: return "a value is wider than 32 bits";
    case irblock::SymbolTooLong: return "a symbol has more than four durations";
    case irblock::ValueNotInBlock: return "a value the block reads has no place in the block or the key data";
    default: return "the protocol cannot be encoded";
    }
}

// The outputs are reset first, so a failure leaves them at 0, 1 and false. Returns the block
// length on success, otherwise the irblock code.
int32_t BuildProtocolBlock(TIRDecoding& Engine, TMyTeeView& View, const TAnlsysStru& Group, TSSByteArray& Block,
                           int32_t& SymbolCount, int32_t& BitsPerDigit, bool& Flip, bool Symbol3Moved,
                           uint8_t ChipType) {
    SymbolCount = 0;
    BitsPerDigit = 1;
    Flip = false;
    try {
        BlockWriter w(Engine, View, Group, ChipType);
        return w.build(Block, SymbolCount, BitsPerDigit, Flip, Symbol3Moved);
    } catch (const BlockFailure& f) {
        return f.code;
    }
}

// Encodes each key with the protocol and rewrites its KeyData, leaving the engine set to the last
// key. When Group.Block is already built, with its length byte, each key's byte count must match
// the block's key-data codes. Returns 0 or an irblock code, and keys before a failure keep their
// new data.
int32_t BuildProtocolKeyData(TIRDecoding& Engine, TMyTeeView& View, bool Symbol3Moved, bool Flip,
                             int32_t SymbolCount, int32_t BitsPerDigit, TAnlsysStru& Group) {
    if (!View.RootRec()) return irblock::NotExpressible;
    const ValueCoding c{Flip, SymbolCount, BitsPerDigit, View.RootRec()->DigitOrder != 0, Symbol3Moved};
    try {
        for (auto& key : Group.Keys) {
            Engine.SetProtocol(&View);
            Engine.RepeatCount = 1;
            Engine.SetParams(key.Values);
            if (Engine.Encode() != TIRDecoding::EncodeResult::Ok) return irblock::EncodeFailed;
            key.KeyData.clear();
            KeyDataWriter(View, Group, c).write(key.KeyData);
            const std::span<const uint8_t> block(Group.Block);
            if (!block.empty() && key.KeyData.size() != IrBlockKeyDataBytes(block.subspan(1)))
                return irblock::ValueNotInBlock;
        }
    } catch (const BlockFailure& f) {
        return f.code;
    }
    return 0;
}

} // namespace irt
