/*
 * Reads an IR-family memory image back into the key slots of a code set. ReadIrRemoteImage checks
 * the header sum, the positions of the text and protocol numbers, and the body sum. It lets
 * Factory fill the pages that carry a factory code, then hands the body to ParseIrRemoteImage.
 * That function finds each group's protocol block, and each key's record through the page bitmap.
 * For two protocols it reads the values straight from the record; for any other key it rebuilds
 * the wave with RebuildIrKeyWave and matches it against the library. Reads at positions taken from
 * the image go through Bytes8. Parsing also sets the shared decoder's MaxRepeat to 1.
 */
#include "device/IrImageReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "device/DeviceRecords.h"
#include "device/IrImageBuilder.h"
#include "device/IrProtocolBlock.h"
#include "protocol/DurationText.h"
#include "protocol/PulseShape.h"
#include "protocol/SignalSearch.h"

namespace irt {

namespace {

// Stored positions count from the image start plus IrAddressShift. Body begins right after the
// header, so subtracting the header size as well gives a position inside Body.
constexpr int32_t BodyShift = IrHeaderSize + IrAddressShift; // stored offset minus this = body position
// Page slot table in the body has three bytes per page: the 16-bit position of the page's first
// key record, then its record length.
constexpr size_t SlotTablePos = 1;
// A 16-bit block position follows for each group the header names.
constexpr size_t BlockOffsetsPos = 13;
// These positions apply to a block passed without its length byte: the code count sits at 21, the
// codes start at 22, and the symbol ticks start at 5.
constexpr size_t CodesPos = 22;
constexpr size_t CodeCountPos = 21;
// Keys of these protocols are read straight from their record instead of through a rebuilt wave;
// see ParseIrRemoteImage.
constexpr int32_t PidRawWord = 338;
constexpr int32_t PidRawBytes = 292;
// Every key starts matching with this tolerance; blockSymbols may then widen or narrow it.
constexpr double StartTolerance = 0.1;

// Bytes of a span with every access checked.
class Bytes8 {
public:
    explicit Bytes8(std::span<const uint8_t> b) : b_(b) {}
    std::optional<uint8_t> u8(size_t at) const {
        if (at >= b_.size()) return std::nullopt;
        return b_[at];
    }
    std::optional<uint32_t> u16(size_t at) const {
        // The second test catches at + 2 wrapping around for a position near the top of size_t.
        // Values are little-endian.
        if (at + 2 > b_.size() || at + 2 < at) return std::nullopt;
        return uint32_t(b_[at]) | uint32_t(b_[at + 1]) << 8;
    }
    std::optional<std::span<const uint8_t>> range(size_t at, size_t n) const {
        // Compared as n against the room left, so at + n is never formed and cannot wrap.
        if (at > b_.size() || n > b_.size() - at) return std::nullopt;
        return b_.subspan(at, n);
    }
    size_t size() const { return b_.size(); }

private:
    std::span<const uint8_t> b_;
};

// Rounds to the nearest microsecond; e.g. 84 ticks at 6.70391 µs per tick give 563.
int32_t ticksToMicros(uint32_t v, long double tick) {
    return static_cast<int32_t>(std::nearbyint(static_cast<long double>(v) * tick));
}

// Holds the wave being rebuilt and the start of the current fill span; a fill pair pads that span
// out to its stored length.
struct WaveState {
    UserStrArray wave;
    size_t fillFrom = 0;

    // Adds up everything pushed since the last fill point, marks and spaces alike, as magnitudes.
    int64_t sinceFill() const {
        int64_t s = 0;
        for (size_t i = fillFrom; i < wave.size(); ++i) s += std::llabs(int64_t(wave[i]));
        return s;
    }
    // Clamped so that a large tick count or an overlong fill cannot wrap when narrowed to 32 bits.
    void push(int64_t v) { wave.push_back(static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX))); }
};

// The symbols of the block's symbol kind; false for a kind without a wave.
bool blockSymbols(const Bytes8& B, uint8_t kind, const TMyTeeView* view, long double tick,
                  std::vector<UserStrArray>& syms, int32_t& bitsPerDigit, double& tol) {
    // Reads one symbol duration. Every position used is at most 19, inside the 22 bytes
    // RebuildIrKeyWave has already checked.
    auto t = [&](size_t at) { return ticksToMicros(*B.u16(at), tick); };
    // Short symbols get a wider tolerance: a first duration below 20 µs gives 0.22, below 50 µs
    // gives 0.15; otherwise tol is left as it was.
    auto shortRule = [&](int32_t first) {
        const int32_t m = std::abs(first);
        if (m < 20)
            tol = 0.22;
        else if (m < 50)
            tol = 0.15;
    };
    // Kinds 0, 1, 2 and 4 are binary, with symbol 0 from position 5 and symbol 1 from position 13.
    // Kind 1 sends symbol 1 space first, kind 2 has one duration per symbol, and kind 4 has four
    // durations per symbol.
    switch (kind) {
    case 0: syms = {{t(5), -t(7)}, {t(13), -t(15)}}; break;
    case 1: syms = {{t(5), -t(7)}, {-t(13), t(15)}}; break;
    case 2: syms = {{-t(5)}, {t(13)}}; break;
    case 4: syms = {{t(5), -t(7), t(9), -t(11)}, {t(13), -t(15), t(17), -t(19)}}; break;
    // Kind 5 has four two-duration symbols at positions 5, 9, 13 and 17, with two bits per digit.
    // The short-symbol rule applies only when the divisor byte is non-zero.
    case 5:
        for (size_t j = 0; j < 4; ++j) syms.push_back({t(5 + 4 * j), -t(7 + 4 * j)});
        bitsPerDigit = 2;
        if (*B.u8(1) != 0) shortRule(syms[0][0]);
        return true;
    // Sixteen symbols do not fit in the block, so they come from the library's protocol text. A
    // symbol that does not parse becomes empty and adds nothing to the wave.
    case 3: {
        if (!view || !view->RootRec()) return false;
        for (size_t j = 0; j < 16; ++j) {
            bool ok = false;
            UserStrArray list;
            ParseIntList(view->RootRec()->Symbols[j].view(), ',', ok, list);
            if (!ok) list.clear();
            // Symbol strings count time units; the wave is in microseconds.
            for (auto& v : list) v = static_cast<int32_t>(int64_t(v) * view->RootRec()->TimeUnit);
            syms.push_back(std::move(list));
        }
        bitsPerDigit = 4;
        return true;
    }
    default: return false;
    }
    bitsPerDigit = 1;
    // A single-duration symbol longer than 500 µs narrows the tolerance to 0.06. shortRule cannot
    // undo this, because it only acts below 50 µs.
    if (kind == 2 && std::abs(syms[0][0]) > 500) tol = 0.06;
    shortRule(syms[0][0]);
    return true;
}

} // namespace

// Walks the block's codes in order. A pair code appends its mark and space; a data code appends
// one symbol per digit of a byte taken from the key record, from the block's value area, or zero.
// The value area begins after the codes and the pair table.
UserStrArray RebuildIrKeyWave(std::span<const uint8_t> Block, std::span<const uint8_t> Record,
                              const TMyTeeView* LibraryView, uint8_t ChipType, double& Tolerance) {
    const Bytes8 B(Block);
    const long double tick = IrTickMicros(ChipType);
    if (B.size() < CodesPos) return {};
    // The low nibble of the flags byte selects the symbol layout; nibbles 8 and 10 reuse the
    // layouts of 4 and 2.
    uint8_t kind = *B.u8(0) & 0x0F;
    if (kind == 8) kind = 4;
    if (kind == 10) kind = 2;
    std::vector<UserStrArray> syms;
    int32_t bpd = 1;
    if (!blockSymbols(B, kind, LibraryView, tick, syms, bpd, Tolerance)) return {};
    const size_t C = *B.u8(CodeCountPos);
    auto codes = B.range(CodesPos, C);
    if (!codes) return {};
    // The pair table holds one 5-byte entry per index up to the highest index any code uses; e.g.
    // pair codes 0x00, 0x03 and 0x41 give four pairs.
    size_t pairCount = 0;
    for (uint8_t c : *codes)
        if (c < 0x80) pairCount = std::max<size_t>(pairCount, size_t(c & 0x3F) + 1);
    const size_t pairsPos = CodesPos + C;
    size_t valuePos = pairsPos + 5 * pairCount;
    // Byte 0 of a record names the group, so key values start at byte 1.
    size_t keyPos = 1;
    // These are the builder's head bytes: 4 holds the code count up to the end of the first frame,
    // 2 holds the first repeat code's index plus one, and 3 holds the code count at the end of the
    // repeat.
    const uint8_t frameMark = *B.u8(4), repeatStart = *B.u8(2), repeatEnd = *B.u8(3);
    WaveState w;
    for (size_t n = 0; n < C; ++n) {
        const uint8_t c = (*codes)[n];
        // In a data code, bit 0x20 sends zeros and bit 0x10 takes the byte from the value area;
        // with neither bit, the next key byte is used. The low nibble is the digit count minus
        // one.
        if ((c & 0xC0) == 0x80) {
            std::optional<uint8_t> byte = uint8_t(0);
            if (c & 0x20)
                byte = 0;
            else if (c & 0x10)
                byte = B.u8(valuePos++);
            else
                byte = keyPos < Record.size() ? std::optional<uint8_t>(Record[keyPos++]) : std::nullopt;
            if (!byte) return {};
            const uint32_t mask = (1u << bpd) - 1;
            // Digits come out least significant first, bpd bits each, and any digit past the
            // byte's eight bits is zero. E.g. 0x83 with bpd 1 and byte 0b0101 sends symbols 1, 0,
            // 1, 0.
            for (int32_t d = 0; d <= (c & 0x0F); ++d) {
                const uint32_t digit = d * bpd < 8 ? (uint32_t(*byte) >> (d * bpd)) & mask : 0;
                for (int32_t v : syms[digit]) w.push(v);
            }
        } else if (c < 0x80) {
            const size_t at = pairsPos + 5 * size_t(c & 0x3F);
            if (auto pair = B.range(at, 5)) {
                // A pair entry holds 16 bits of mark ticks, then 24 bits with the space ticks in
                // the low 20 and a layout nibble on top.
                const int64_t m = ticksToMicros(uint32_t((*pair)[0]) | uint32_t((*pair)[1]) << 8, tick);
                const uint32_t field = uint32_t((*pair)[2]) | uint32_t((*pair)[3]) << 8 | uint32_t((*pair)[4]) << 16;
                const int64_t s = ticksToMicros(field & 0xFFFFF, tick);
                const bool fill = (c & 0x40) != 0;
                // A fill space lasts s minus what was sent since the fill point, so the span
                // totals s. E.g. s = 40000 µs after 30000 µs sent gives a 10000 µs space; a lone
                // fill mark is shortened the same way.
                auto space = [&] { w.push(fill ? w.sinceFill() - s : -s); };
                // Layout nibble 4 sends a space alone, 1 a mark alone, 2 a space then a mark, and
                // any other value a mark then a space.
                switch (field >> 20) {
                case 0x4: space(); break;
                case 0x1: w.push(fill ? m - w.sinceFill() : m); break;
                case 0x2:
                    space();
                    w.push(m);
                    break;
                default:
                    w.push(m);
                    space();
                }
                // The next fill counts from after this pair.
                if (fill) w.fillFrom = w.wave.size();
            }
        }
        const size_t number = n + 1;
        // Fill counting restarts after the last code of the first frame, when that frame ends
        // before the repeat. For binary symbols it also restarts after the last repeat code, when
        // more codes follow.
        if (number == frameMark && frameMark < repeatStart) w.fillFrom = w.wave.size();
        if (bpd == 1 && number == repeatEnd && repeatEnd < C) w.fillFrom = w.wave.size();
    }
    return w.wave;
}

namespace {

// A page's records share one length and follow a 14-byte bitmap that has one bit per key.
struct PageSlot {
    size_t first = 0; // body position of the first record
    uint8_t length = 0;
};

// The key record of slot b: none when the bitmap has no bit for it; a record
// whose bitmap or bytes lie outside the key area is a malformed image.
enum class RecordFound { None, Found, Outside };

// Records follow bitmap order, so a key's record comes after one record for each lower set bit.
// E.g. with bits 0, 2 and 5 set, b = 5 gives the record at first + 2 * length.
RecordFound recordOf(const Bytes8& body, const PageSlot& page, int32_t b, std::span<const uint8_t>& record) {
    if (b < 0 || b >= IrBitmapKeys) return RecordFound::None;
    // The bitmap sits just before the first record, so first must leave room for it.
    if (page.first < IrBitmapSize) return RecordFound::Outside;
    auto bitmap = body.range(page.first - IrBitmapSize, IrBitmapSize);
    if (!bitmap) return RecordFound::Outside;
    if (!(((*bitmap)[size_t(b / 8)] >> (b % 8)) & 1)) return RecordFound::None;
    size_t o = 0;
    for (int32_t i = 0; i < b; ++i) o += ((*bitmap)[size_t(i / 8)] >> (i % 8)) & 1;
    auto r = body.range(page.first + o * page.length, page.length);
    if (!r) return RecordFound::Outside;
    record = *r;
    return RecordFound::Found;
}

// Names the slot's protocol by its library index; an entry without a root record leaves PID and
// name empty.
void setProtocolFields(TSrcKeyInfo& slot, const TMyClientGsList& Library, int32_t L) {
    slot.ProtocolIndex = L;
    const TProtocolRootRec* root = Library[size_t(L)].View->RootRec();
    slot.PID = root ? root->PID.view() : std::string_view();
    slot.ProtocolName = root ? root->Name.view() : std::string_view();
}

// Values stored as bytes, one per data code, read straight from block and record.
// False when the record runs out before the codes do.
bool readByteValues(std::span<const uint8_t> block, std::span<const uint8_t> record, TSrcKeyInfo& slot) {
    const Bytes8 B(block);
    // Values that are not read stay zero.
    slot.Params.fill(0);
    auto C = B.u8(CodeCountPos);
    // A block too short for its code list leaves all values zero, which still counts as success.
    if (!C) return true;
    auto codes = B.range(CodesPos, *C);
    if (!codes) return true;
    size_t pairCount = 0;
    for (uint8_t c : *codes)
        if (c < 0x80) pairCount = std::max<size_t>(pairCount, size_t(c & 0x3F) + 1);
    size_t valuePos = CodesPos + *C + 5 * pairCount, keyPos = 1, n = 0;
    for (uint8_t c : *codes) {
        // Here any code with bit 0x80 counts as a data code. Only the first KeyParamCount data
        // codes are read; later ones are skipped.
        if (!(c & 0x80) || n >= KeyParamCount) continue;
        std::optional<uint8_t> v = (c & 0x10) ? B.u8(valuePos++)
                                              : (keyPos < record.size() ? std::optional<uint8_t>(record[keyPos++])
                                                                        : std::nullopt);
        // Running out of record bytes fails the read; running out of the value area ends it with
        // the values read so far.
        if (!v) return (c & 0x10) != 0;
        slot.Params[n++] = *v;
    }
    return true;
}

// Decodes the rebuilt wave of one key into its slot; false when it does not decode.
bool decodeKey(std::span<const uint8_t> block, std::span<const uint8_t> record, TMyClientGsList& Library, int32_t L,
               uint8_t ChipType, TSrcKeyInfo& slot) {
    double tol = StartTolerance;
    const TProtocolEntry& entry = Library[size_t(L)];
    UserStrArray wave = RebuildIrKeyWave(block, record, entry.View.get(), ChipType, tol);
    // With fewer than two durations the slot is left as it was, and the key counts as decoded.
    if (wave.size() < 2) return true;
    UserStrArray merged;
    MergePulsesFromMark(wave, int32_t(wave.size()), merged);
    // Merged durations are multiplied by ten and clamped to 32 bits before matching.
    for (auto& v : merged) v = static_cast<int32_t>(std::clamp<int64_t>(int64_t(v) * 10, INT32_MIN, INT32_MAX));
    const int32_t carrier = entry.View->RootRec() ? entry.View->RootRec()->Carrier : 0;
    TMyParamsListArr results;
    // Both tolerances come from the wave rebuild. The first result replaces the slot's protocol,
    // names and values.
    MatchProtocolIn(Library, merged, results, carrier, tol, tol, 0.18, 0.25, L, false);
    if (results.empty()) return false;
    const TMyParamsList& m = results.front();
    slot.ProtocolIndex = m.LibIndex;
    slot.PID = m.PID.view();
    slot.ProtocolName = m.Name.view();
    slot.Params = SettableParams(m.Params);
    return true;
}

} // namespace

// Bitmap bits are key codes minus a base: 9 when no key among the first PageKeyCount net keys has
// a code of 8 or below, otherwise 1. E.g. a smallest code of 12 gives base 9, so key 12 uses bit
// 3.
bool ParseIrRemoteImage(const TIRWORDArry& Pids, const TSSByteArray& Body, std::span<const uint8_t> Header,
                        TCurrCodeInfo& Info, TMyClientGsList& Library) {
    if (Header.size() < IrHeaderSize) return false;
    const Bytes8 body(Body);
    uint8_t smallest = 56;
    for (size_t i = 0; i < std::min<size_t>(Info.PageKeyCount, Info.NetKeys.size()); ++i)
        smallest = std::min(smallest, Info.NetKeys[i].KeyCode);
    const int32_t base = smallest > 8 ? 9 : 1;
    // This changes the shared decoder for every later decode, not only for this read.
    GlobalDecoder().MaxRepeat = 1;

    // A group whose block position or length cannot be used keeps an empty entry; its keys are
    // then skipped instead of failing the image.
    std::vector<std::optional<std::span<const uint8_t>>> blocks;
    for (size_t i = 0; i < Header[29]; ++i) {
        auto off = body.u16(BlockOffsetsPos + 2 * i);
        std::optional<std::span<const uint8_t>> block;
        if (off && *off >= uint32_t(BodyShift)) {
            const size_t p = *off - BodyShift;
            // The stored length counts the length byte itself, so the block proper is one byte
            // shorter.
            if (auto len = body.u8(p); len && *len >= 1) block = body.range(p + 1, size_t(*len) - 1);
        }
        blocks.push_back(block);
    }
    std::vector<int32_t> libIndex;
    // Each group's library index comes from its protocol number, formatted as PID plus four
    // digits. A negative index later skips that group's keys.
    for (uint16_t n : Pids) {
        char pid[16];
        std::snprintf(pid, sizeof pid, "PID%04u", unsigned(n));
        libIndex.push_back(FindProtocolIndexIn(Library, pid));
    }

    bool result = true;
    // At most four pages are read, fewer when the info's page count or MaxCodePages is smaller.
    const int32_t pages = std::min<int32_t>(std::min<int32_t>(Info.PageCount, MaxCodePages), IrImagePageSlots);
    for (int32_t p = 0; p < pages; ++p) {
        auto first = body.u16(SlotTablePos + 3 * size_t(p));
        auto length = body.u8(SlotTablePos + 3 * size_t(p) + 2);
        if (!first || !length) return false;
        // Pages filled from the factory database (CodeId set), pages with record length 0 and
        // pages whose header byte at 15 + p is zero are left alone.
        if (Info.CodeId[size_t(p)] != -1 || *length == 0 || Header[size_t(15 + p)] == 0) continue;
        if (*first < uint32_t(BodyShift)) return false;
        Info.CodeText[size_t(p)] = "null";
        const PageSlot page{*first - BodyShift, *length};
        auto& slots = Info.KeySlots[size_t(p)];
        for (size_t g = 0; g < slots.size() && g < Info.NetKeys.size(); ++g) {
            std::span<const uint8_t> rec;
            // A key code below the base gives a negative bit, which recordOf treats as no record.
            const RecordFound found = recordOf(body, page, int32_t(Info.NetKeys[g].KeyCode) - base, rec);
            if (found == RecordFound::Outside) return false;
            if (found == RecordFound::None) continue;
            const uint8_t w = rec[0];
            // Records naming an unknown group, a library miss or a block that could not be read
            // are skipped.
            if (w >= libIndex.size() || libIndex[w] < 0 || w >= blocks.size() || !blocks[w]) continue;
            const int32_t L = libIndex[w];
            // A record shorter than its block reads would leave the key blank.
            if (rec.size() < 1 + IrBlockKeyDataBytes(*blocks[w]) && !(Pids[w] == PidRawWord && rec.size() == 3))
                return false;
            // A 14-bit word in 3-byte records is read as stored; other record
            // lengths of that protocol are decoded from their wave like any other.
            if (Pids[w] == PidRawWord && rec.size() == 3) {
                // A 14-bit value: the low byte comes from record byte 1 and the top six bits from
                // byte 2; e.g. 0x34 and 0x12 give 0x1234.
                setProtocolFields(slots[g], Library, L);
                slots[g].Params[0] = rec[1] + 256 * (rec[2] & 0x3F);
            } else if (Pids[w] == PidRawBytes) {
                setProtocolFields(slots[g], Library, L);
                if (!readByteValues(*blocks[w], rec, slots[g])) return false;
            } else if (!decodeKey(*blocks[w], rec, Library, L, Info.ChipType, slots[g])) {
                result = false;
            }
        }
    }
    return result;
}

bool ParseIrRemoteImage(const TIRWORDArry& Pids, const TSSByteArray& Body, std::span<const uint8_t> Header,
                        TCurrCodeInfo& Info) {
    return ParseIrRemoteImage(Pids, Body, Header, Info, ProtocolLibrary);
}

// Header fields used here: 12 is the text position, 14 the text length, 27 the body sum, 29 the
// group count and 30 the end of the key records. The protocol numbers follow the text, two bytes
// each.
IrReadStatus ReadIrRemoteImage(const TSSByteArray& Image, TCurrCodeInfo& Info, TMyClientGsList& Library,
                               const IrFactoryPageFiller& Factory) {
    const Bytes8 image(Image);
    if (Image.size() < IrHeaderSize || !VerifyHeaderSum(Image)) return IrReadStatus::Malformed;
    const std::span<const uint8_t> header(Image.data(), IrHeaderSize);
    const uint32_t recordsEnd = *image.u16(30);
    const uint32_t textPos = *image.u16(12);
    const uint8_t textLength = Image[14];
    const uint8_t groups = Image[29];
    auto text = image.range(textPos, textLength);
    auto pidList = image.range(size_t(textPos) + textLength, size_t(groups) * 2);
    if (recordsEnd < IrHeaderSize || recordsEnd > Image.size() || !text || !pidList)
        return IrReadStatus::Malformed;
    const TSSByteArray body(Image.begin() + IrHeaderSize, Image.begin() + recordsEnd);
    // The body sum is checked only when the image names at least one group.
    if (groups != 0 && ByteSum(body) != Image[27]) return IrReadStatus::Malformed;
    const int32_t pages = std::min<int32_t>(std::min<int32_t>(Info.PageCount, MaxCodePages), IrImagePageSlots);
    for (int32_t p = 0; p < pages; ++p) {
        // Factory pages are handled before the keys, and ParseIrRemoteImage then skips them by
        // their CodeId. A page counts as factory when its byte at 8 + p is zero, its code is not
        // 0xFFFF and Factory fills it; any other page with keys gets Source 3.
        const uint32_t code = *image.u16(size_t(2 * p));
        const bool factory = Image[size_t(8 + p)] == 0 && code != 0xFFFF && Factory && Factory(p, uint16_t(code));
        if (!factory && Image[size_t(15 + p)] > 0) Info.Source[size_t(p)] = 3;
    }
    Info.ParseBrandModelText(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
    TIRWORDArry pids;
    // Protocol numbers are stored little-endian.
    for (size_t i = 0; i < groups; ++i) pids.push_back(uint16_t((*pidList)[2 * i] | (*pidList)[2 * i + 1] << 8));
    return ParseIrRemoteImage(pids, body, header, Info, Library) ? IrReadStatus::Ok : IrReadStatus::KeysNotDecoded;
}

} // namespace irt
