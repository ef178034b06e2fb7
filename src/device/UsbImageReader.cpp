/*
 * Reads a USB-family image back into a code set. SplitUsbImage checks the wrapper bytes, the
 * trailer sum and the info-block sum, then cuts out body, info, text and protocol numbers.
 * ReadUsbRemoteImage marks page sources and text and, when protocols are listed, checks the body
 * sum and hands on to ImageReader. ImageReader ties each group to a library protocol by number,
 * then follows each page's code table to its records. BlockPlayer replays the group's function
 * block over a record's key data into a pulse wave, which is matched against the library. Broken
 * structure fails the read at once; an unmatched key only makes the final result false.
 */
#include "device/UsbImageReader.h"

#include <algorithm>

#include "device/DeviceRecords.h"
#include "device/UsbFunctionBlock.h"
#include "device/UsbImageLayout.h"
#include "device/UsbTimerValues.h"
#include "platform/ByteIO.h"
#include "protocol/PulseShape.h"
#include "protocol/SignalSearch.h"

namespace irt {

namespace {

using namespace usbblock;

// A wave longer than this (microseconds) is not a key's signal.
constexpr int64_t MaxWaveMicroseconds = 200000000;

// Bounds-checked byte and little-endian u16 reads: each returns false instead of reading past the
// span, and callers turn that into a failed read.
struct Bounded {
    std::span<const uint8_t> b;
    bool at(size_t pos, uint8_t& v) const {
        if (pos >= b.size()) return false;
        v = b[pos];
        return true;
    }
    bool u16(size_t pos, uint16_t& v) const {
        if (pos + 1 >= b.size()) return false;
        v = uint16_t(b[pos] | (b[pos + 1] << 8));
        return true;
    }
};

// Decodes one function block. Prepare must run first: it reads the header and builds the tables of
// timed values. Play then walks the block's code bytes over a key's data to produce the wave.
class BlockPlayer {
public:
    BlockPlayer(std::span<const uint8_t> block) : blk_{block} {}

    bool Prepare(double& Tolerance);
    bool Play(std::span<const uint8_t> KeyData, UserStrArray& Wave) const;

private:
    // Reads Count alternating values from Pos; a leading stored mark of 0 is skipped.
    bool readValues(size_t Pos, size_t Count, UserStrArray& Out) const;
    bool nibble(size_t Base, size_t Index, size_t& Count) const;

    Bounded blk_;
    uint8_t layout_ = 0;
    bool carrier_ = false;
    int32_t digitBits_ = 1, digitsPerByte_ = 1;
    // Each entry holds whether its values could be read, plus the values; an unreadable entry only
    // matters when Play needs it.
    std::vector<std::pair<bool, UserStrArray>> symbols_, lists_;
};

// Marks take two bytes and spaces three (a u16 plus a high byte), converted by the layout's timer
// rules. After a skipped zero mark the first value read is a space, and Count still counts only
// the values read.
bool BlockPlayer::readValues(size_t Pos, size_t Count, UserStrArray& Out) const {
    bool mark = true;
    uint16_t first;
    if (Count > 0 && blk_.u16(Pos, first) && first == 0) {
        Pos += 2;
        mark = false;
    }
    for (size_t i = 0; i < Count; ++i, mark = !mark) {
        uint16_t low;
        if (!blk_.u16(Pos, low)) return false;
        if (mark) {
            Out.push_back(UsbMarkFromTimer(low, layout_));
            Pos += 2;
        } else {
            uint8_t high;
            if (!blk_.at(Pos + 2, high)) return false;
            Out.push_back(UsbSpaceFromTimer(low, high, layout_, carrier_));
            Pos += 3;
        }
    }
    return true;
}

// Counts are packed two per byte with the even index in the low nibble, so index 3 is the high
// nibble of byte Base + 1.
bool BlockPlayer::nibble(size_t Base, size_t Index, size_t& Count) const {
    uint8_t b;
    if (!blk_.at(Base + Index / 2, b)) return false;
    Count = Index % 2 ? b >> 4 : b & 0x0F;
    return true;
}

bool BlockPlayer::Prepare(double& Tolerance) {
    if (blk_.b.size() < Header) return false;
    const auto& B = blk_.b;
    uint8_t w = B[DigitWidth];
    // The digit width w must be 1 to 4 and gives 1 << w symbols; w = 2, for example, gives two-bit
    // digits, four per byte, and four symbols.
    if (w < 1 || w > 4) return false;
    digitBits_ = w == 1 ? 1 : w == 2 ? 2 : 4;
    digitsPerByte_ = w == 1 ? 8 : w == 2 ? 4 : w == 3 ? 3 : 2;
    layout_ = B[LayoutByte] & 0x0F;
    carrier_ = B[CarrierA] != 0;
    size_t symbolCount = size_t(1) << w;
    symbols_.assign(symbolCount, {});
    // Layout 2 stores the symbols back to back from Header, each with Pos11 values, and the lists
    // from Pos10, each with Pos12 values. A mark-space pair takes 5 bytes and an odd last mark 2,
    // so 3 values take 7 bytes. The list count is the byte span from Pos10 to CodesPos divided by
    // 5.
    if (layout_ == 2) {
        size_t listCount = B[CodesPos] > B[Pos10] ? (B[CodesPos] - B[Pos10]) / 5 : 0;
        lists_.assign(listCount, {});
        size_t pos = Header;
        for (auto& s : symbols_) {
            s.first = readValues(pos, B[Pos11], s.second);
            // Reading stops at the first entry that runs off the block; later entries keep first
            // false.
            if (!s.first) break;
            pos += 5 * (B[Pos11] / 2) + 2 * (B[Pos11] % 2);
        }
        pos = B[Pos10];
        for (auto& l : lists_) {
            l.first = readValues(pos, B[Pos12], l.second);
            if (!l.first) break;
            pos += 5 * (B[Pos12] / 2) + 2 * (B[Pos12] % 2);
        }
    } else {
        // Other layouts reach each entry through a one-byte offset table and a nibble count table.
        // Symbol s is at the offset in byte Header + s, with count nibble s of the table at Pos10.
        // List i is at byte Pos12 + i, with nibble i of the table at Pos11. The lists number the
        // bytes between the symbol offsets and Pos10.
        size_t listCount = B[Pos10] > Header + symbolCount ? B[Pos10] - Header - symbolCount : 0;
        lists_.assign(listCount, {});
        for (size_t s = 0; s < symbolCount; ++s) {
            size_t count;
            uint8_t at;
            symbols_[s].first = blk_.at(Header + s, at) && nibble(B[Pos10], s, count) &&
                                readValues(at, count, symbols_[s].second);
        }
        for (size_t i = 0; i < listCount; ++i) {
            size_t count;
            uint8_t at;
            lists_[i].first = blk_.at(size_t(B[Pos12]) + i, at) && nibble(B[Pos11], i, count) &&
                              readValues(at, count, lists_[i].second);
        }
    }
    // A short first value of symbol 0 widens the tolerance: below 20 gives 0.22, below 50 gives
    // 0.15, and otherwise the caller's value stays.
    if (symbols_[0].first && !symbols_[0].second.empty()) {
        int32_t v = std::abs(symbols_[0].second[0]);
        if (v < 20) Tolerance = 0.22;
        else if (v < 50) Tolerance = 0.15;
    }
    return true;
}

// Codes of 0xE0 and up repeat symbol 0; 0xC0..0xDF take digits from the key data; 0x80..0xBF add
// nothing; 0x40..0x7F take a fill value; AltCode takes the first list; other codes take list c &
// 0x1F.
bool BlockPlayer::Play(std::span<const uint8_t> KeyData, UserStrArray& Wave) const {
    const auto& B = blk_.b;
    size_t first = B[CodesPos], count = B[CodeCount];
    if (first + count > B.size()) return false;
    auto codes = B.subspan(first, count);
    // A digit code carries (low nibble + 1) digits rounded up to whole bytes: 0xC7 is 8 digits,
    // one byte with one-bit digits or two bytes with two-bit digits.
    auto bytesFor = [&](uint8_t code) { return size_t(((code & 0x0F) + 1 + digitsPerByte_ - 1) / digitsPerByte_); };
    // Fill values sit after all digit bytes in the key data, so fill starts at their total; for
    // example, codes 0xC7 and 0xC3 with one-bit digits put the first fill at byte 2.
    size_t fill = 0, cursor = 0;
    for (uint8_t c : codes)
        if (c >= 0xC0 && c < 0xE0) fill += bytesFor(c);
    auto append = [&](const std::vector<std::pair<bool, UserStrArray>>& table, size_t i) {
        if (i >= table.size() || !table[i].first) return false;
        Wave.insert(Wave.end(), table[i].second.begin(), table[i].second.end());
        return true;
    };
    for (uint8_t c : codes) {
        if (c >= 0xE0) {
            // For example, 0xE2 appends symbol 0 three times.
            for (int32_t d = 0; d <= (c & 0x0F); ++d)
                if (!append(symbols_, 0)) return false;
        } else if (c >= 0xC0) {
            size_t n = bytesFor(c);
            if (cursor + n > KeyData.size()) return false;
            uint64_t v = 0;
            for (size_t i = 0; i < n; ++i) v |= uint64_t(KeyData[cursor + i]) << (8 * i);
            cursor += n;
            for (int32_t d = 0; d <= (c & 0x0F); ++d) {
                // Digits are taken from the lowest bits up, digitBits at a time: with two-bit
                // digits, v = 0b1101 yields symbol 1 and then symbol 3.
                size_t symbol = size_t((v >> (d * digitBits_)) & ((1u << digitBits_) - 1));
                if (!append(symbols_, symbol)) return false;
            }
        } else if (c >= 0x80) {
        } else if (c >= 0x40) {
            if (KeyData.size() < 3) return false;
            // A fill past the end of the key data falls back to the key data's last three bytes.
            size_t at = fill + 3 > KeyData.size() ? KeyData.size() - 3 : fill;
            Wave.push_back(UsbFillFromTimer(uint16_t(KeyData[at] | (KeyData[at + 1] << 8)), KeyData[at + 2]));
            fill += 3;
        } else if (c == AltCode) {
            // The alternatives of a "|" literal are the block's first lists; the
            // remote starts with the first one.
            if (!lists_.empty() && lists_[0].first)
                Wave.insert(Wave.end(), lists_[0].second.begin(), lists_[0].second.end());
        } else {
            size_t i = c & 0x1F;
            // A missing or unreadable list is skipped silently, whereas a missing symbol fails the
            // wave.
            if (i < lists_.size() && lists_[i].first)
                Wave.insert(Wave.end(), lists_[i].second.begin(), lists_[i].second.end());
        }
    }
    return true;
}

} // namespace

// Fails for a malformed block, a missing symbol, key data too short for its digits, or a wave
// whose absolute durations sum past MaxWaveMicroseconds. Tolerance changes only through Prepare.
bool RebuildUsbKeyWave(std::span<const uint8_t> Block, std::span<const uint8_t> KeyData, UserStrArray& Wave,
                       double& Tolerance) {
    Wave.clear();
    BlockPlayer player(Block);
    if (!player.Prepare(Tolerance) || !player.Play(KeyData, Wave)) return false;
    int64_t total = 0;
    for (int32_t v : Wave) total += std::abs(int64_t(v));
    return total <= MaxWaveMicroseconds;
}

namespace {

// Walks the body into the code set, groups first and then each image page. A structural fault
// returns false at once, while an unmatched key only clears result_ and reading goes on.
class ImageReader {
public:
    ImageReader(const TIRWORDArry& pids, std::span<const uint8_t> body, std::span<const uint8_t> info,
                TCurrCodeInfo& set, TMyClientGsList& library)
        : pids_(pids), body_{body}, info_(info), set_(set), library_(library) {}
    bool Run();

private:
    bool readPage(int32_t p, size_t table);
    bool readKey(int32_t p, int32_t modelPage, size_t def, size_t table, bool& decoded);
    bool readMacroStep(int32_t p, uint8_t code, size_t e, TSrcKeyInfo& slot);
    // False for a malformed block; Matched tells whether the wave decoded.
    bool decodeKey(size_t group, std::span<const uint8_t> data, TSrcKeyInfo& slot, bool& Matched);

    const TIRWORDArry& pids_;
    Bounded body_;
    std::span<const uint8_t> info_;
    TCurrCodeInfo& set_;
    TMyClientGsList& library_;
    std::vector<std::span<const uint8_t>> blocks_;
    std::vector<int32_t> libIndex_;
    bool result_ = true;
};

bool ImageReader::decodeKey(size_t group, std::span<const uint8_t> data, TSrcKeyInfo& slot, bool& Matched) {
    Matched = false;
    double tol = 0.16;
    UserStrArray wave;
    if (!RebuildUsbKeyWave(blocks_[group], data, wave, tol)) return false;
    // Adjacent pulses are merged starting from a mark and every value is scaled by ten before
    // matching; a wave of fewer than two values is matched as it is.
    if (wave.size() >= 2) {
        UserStrArray merged;
        MergePulsesFromMark(wave, int32_t(wave.size()), merged);
        wave = std::move(merged);
        for (int32_t& v : wave) v *= 10;
    }
    // The group whose protocol number is 292 is matched with the tighter tolerance 0.075.
    if (group < pids_.size() && pids_[group] == 292) tol = 0.075;
    TMyParamsListArr results;
    // Matching is limited to the group's own library protocol, libIndex_[group], at the carrier
    // from the block's CarrierA byte.
    MatchProtocolIn(library_, wave, results, UsbCarrierFromByte(blocks_[group][CarrierA]), tol, tol, 0.18, 0.25,
                    libIndex_[group], false);
    // No match makes the whole read false but leaves this slot as it is, and the remaining keys
    // are still read.
    if (results.empty()) {
        result_ = false;
        return true;
    }
    const TMyParamsList& r = results.front();
    Matched = true;
    slot.ProtocolIndex = r.LibIndex;
    slot.PID = r.PID.view();
    slot.ProtocolName = r.Name.view();
    slot.Params = SettableParams(r.Params);
    return true;
}

// Finds the record of model key def on page p through its key code's entry in the page table. A
// code of 0, a code past the page's count, an entry of 0 or a first byte of 0 all mean no record
// and return true.
bool ImageReader::readKey(int32_t p, int32_t modelPage, size_t def, size_t table, bool& decoded) {
    decoded = false;
    uint8_t code = set_.NetKeys[def].KeyCode, m;
    if (!body_.at(table, m)) return false;
    if (code == 0 || code > m) return true;
    uint16_t e;
    if (!body_.u16(table + 1 + 2 * (size_t(code) - 1), e)) return false;
    if (e == 0) return true;
    uint8_t I, L;
    if (!body_.at(e, I) || !body_.at(size_t(e) + 1, L)) return false;
    if (I == 0) return true;
    TSrcKeyInfoItems& slots = set_.KeySlots[size_t(modelPage)];
    // Second-set pages fill the slots after PageKeyCount on the same model page; with PageKeyCount
    // 40, key 3 of a second-set page goes to slot 43.
    size_t target = p < set_.PageCount ? def : set_.PageKeyCount + def;
    if (target >= slots.size()) return true;
    bool macro = set_.HasMacroKeys && p >= set_.PageCount && code >= UsbMacroDelayCodeFirst &&
                 code <= UsbMacroDelayCodeLast;
    // In a macro record the first byte is the delay in 50 ms units (4 gives 200 ms), set on both
    // the second-set slot and the key's first-set slot.
    if (macro) {
        slots[target].MacroDelay = uint16_t(I * UsbMacroDelayUnit);
        if (def < slots.size()) slots[def].MacroDelay = uint16_t(I * UsbMacroDelayUnit);
        return readMacroStep(p, code, e, slots[target]);
    }
    size_t group = size_t(I) - 1;
    // A record of length 0, or a group with no library protocol, is left undecoded without
    // failing.
    if (L == 0 || group >= libIndex_.size() || libIndex_[group] < 0) return true;
    if (size_t(e) + 2 + L > body_.b.size()) return false;
    if (!decodeKey(group, body_.b.subspan(size_t(e) + 2, L), slots[target], decoded)) return false;
    // A decoded key on a macro code of a macro model marks the same key in KeySlots[0] as a macro,
    // whichever model page it came from.
    if (decoded && set_.HasMacroKeys && code >= UsbMacroDelayCodeFirst && code <= UsbMacroDelayCodeLast &&
        def < set_.KeySlots[0].size())
        set_.KeySlots[0][def].IsMacro = true;
    return true;
}

// A second-set record of a macro code holds the step's key data with the delay
// in place of its group: the step has the group of the first set's record on
// that code (the macro dialog writes one step into both). Without it the next
// image would leave the record, and with it the delay, out.
bool ImageReader::readMacroStep(int32_t p, uint8_t code, size_t e, TSrcKeyInfo& slot) {
    uint16_t table, first;
    uint8_t I, L;
    if (!body_.u16(1 + 2 * size_t(p - set_.PageCount), table) ||
        !body_.u16(table + 1 + 2 * (size_t(code) - 1), first) || first == 0 || !body_.at(first, I) ||
        !body_.at(size_t(first) + 1, L))
        return true;
    const size_t group = size_t(I) - 1;
    // The step's data is read at this record with the first-set record's length, because the
    // builder writes 0 as this record's length byte.
    if (I == 0 || L == 0 || group >= libIndex_.size() || libIndex_[group] < 0 || e + 2 + L > body_.b.size())
        return true;
    // A step that does not decode stays empty; the read is not damaged by it.
    const bool result = result_;
    bool decoded;
    if (!decodeKey(group, body_.b.subspan(e + 2, L), slot, decoded)) return false;
    result_ = result;
    return true;
}

// Only pages whose model slot has no CodeId and whose info count is nonzero are read. A first-set
// page is cleared first (protocol index -1, empty key names, text "null") so keys without records
// come out empty, while second-set pages only add to slots.
bool ImageReader::readPage(int32_t p, size_t table) {
    int32_t modelPage = p < set_.PageCount ? p : p - set_.PageCount;
    if (set_.CodeId[size_t(modelPage)] != -1 || info_[usbinfo::KeyCounts + size_t(p)] == 0) return true;
    if (p < set_.PageCount) {
        for (TSrcKeyInfo& s : set_.KeySlots[size_t(p)]) {
            s.ProtocolIndex = -1;
            s.KeyName = "";
        }
        set_.CodeText[size_t(p)] = "null";
    }
    for (size_t c = 0; c < set_.PageKeyCount && c < set_.NetKeys.size(); ++c) {
        bool decoded;
        if (!readKey(p, modelPage, c, table, decoded)) return false;
    }
    return true;
}

bool ImageReader::Run() {
    // The shared global decoder's MaxRepeat is set to 1 and stays so after the read.
    GlobalDecoder().MaxRepeat = 1;
    if (info_.size() < InfoBlockSize) return false;
    uint8_t P, G;
    // P is the page count; the group count G follows the P page offsets.
    if (!body_.at(0, P) || !body_.at(1 + 2 * size_t(P), G)) return false;
    for (size_t i = 0; i < G; ++i) {
        uint16_t pos;
        uint8_t n;
        // Each group offset points at the block's length byte, and the block is the n bytes after
        // it.
        if (!body_.u16(2 + 2 * size_t(P) + 2 * i, pos) || !body_.at(pos, n)) return false;
        if (size_t(pos) + 1 + n > body_.b.size()) return false;
        blocks_.push_back(body_.b.subspan(size_t(pos) + 1, n));
        int32_t index = -1;
        if (i < pids_.size()) {
            std::string pid = std::to_string(pids_[i]);
            // Protocol numbers name library entries as PID plus at least four digits: 7 gives
            // PID0007 and 12345 gives PID12345. A group with no number or no such entry gets -1,
            // and its keys are skipped.
            index = FindProtocolIndexIn(library_, "PID" + std::string(pid.size() < 4 ? 4 - pid.size() : 0, '0') + pid);
        }
        libIndex_.push_back(index);
    }
    // Every page holds the keys the info block counts for it: a record lost or
    // added on the way would otherwise drop or invent a key without a word.
    if (!UsbKeyCountsMatch(body_.b, info_)) return false;
    // Pages are read up to the smallest of the image's page count, the model's count (doubled with
    // DoublePages) and 16.
    int32_t modelPages = set_.DoublePages ? 2 * set_.PageCount : set_.PageCount;
    for (int32_t p = 0; p < P && p < modelPages && p < UsbMaxImagePages; ++p) {
        uint16_t table;
        if (!body_.u16(1 + 2 * size_t(p), table)) return false;
        // The model page must index the code set's per-page arrays, which hold MaxCodePages
        // entries.
        if (size_t(p < set_.PageCount ? p : p - set_.PageCount) >= size_t(MaxCodePages)) return false;
        if (!readPage(p, table)) return false;
    }
    return result_;
}

} // namespace

bool ParseUsbRemoteImage(const TIRWORDArry& Pids, std::span<const uint8_t> Body, std::span<const uint8_t> Info,
                         TCurrCodeInfo& CodeSet, TMyClientGsList& Library) {
    return ImageReader(Pids, Body, Info, CodeSet, Library).Run();
}

// Counts the nonzero entries in a page's code table, the same rule by which the builder fills the
// info block's key counts. Returns -1 when the page, its table or any record's stated length runs
// past the body.
int32_t CountUsbKeyRecords(std::span<const uint8_t> Body, size_t Page) {
    if (Body.empty() || Page >= Body[0] || 1 + 2 * Page + 2 > Body.size()) return -1;
    const size_t table = Le16At(Body, 1 + 2 * Page);
    if (table >= Body.size()) return -1;
    const size_t codes = Body[table];
    if (table + 1 + 2 * codes > Body.size()) return -1;
    int32_t records = 0;
    for (size_t c = 0; c < codes; ++c) {
        const size_t at = Le16At(Body, table + 1 + 2 * c);
        if (at == 0) continue;
        if (at + 2 > Body.size() || at + 2 + Body[at + 1] > Body.size()) return -1;
        ++records;
    }
    return records;
}

bool UsbKeyCountsMatch(std::span<const uint8_t> Body, std::span<const uint8_t> Info) {
    // All 16 counts are compared, so a page past the body's page count must show 0 in the info
    // block.
    if (Body.empty() || Body[0] > UsbMaxImagePages || Info.size() < InfoBlockSize) return false;
    for (size_t p = 0; p < size_t(UsbMaxImagePages); ++p)
        if ((p < Body[0] ? CountUsbKeyRecords(Body, p) : 0) != Info[usbinfo::KeyCounts + p]) return false;
    return true;
}

// Cuts the image into body, info, text, protocol numbers and trailer, checking the 0xAA bytes, the
// trailer sum and the info-block sum; the wrapper's length bytes are not read. The body piece is
// everything before the info block, the bytes BodySum covers.
bool SplitUsbImage(std::span<const uint8_t> Image, TUsbImagePieces& Pieces) {
    Pieces = {};
    if (Image.size() < UsbWrapperSize + TrailerSize || Image[0] != 0xAA || Image[1] != 0xAA) return false;
    auto body = Image.subspan(UsbWrapperSize);
    auto trailer = body.subspan(body.size() - TrailerSize);
    if (!VerifyTrailerSum(trailer)) return false;
    // The trailer's InfoPos is the info block's offset within the body.
    size_t infoPos = size_t(trailer[usbtrailer::InfoPos] | (trailer[usbtrailer::InfoPos + 1] << 8));
    if (infoPos + InfoBlockSize > body.size() - TrailerSize) return false;
    auto info = body.subspan(infoPos, InfoBlockSize);
    if (!VerifyInfoBlockSum(info)) return false;
    size_t textPos = size_t(info[usbinfo::TextPos] | (info[usbinfo::TextPos + 1] << 8));
    size_t textEnd = textPos + info[usbinfo::TextLength];
    size_t pidEnd = textEnd + 2 * size_t(info[usbinfo::ProtocolCount]);
    // The text must start after the info block, and the protocol numbers, which follow the text
    // directly, must end before the trailer.
    if (textPos < infoPos + InfoBlockSize || pidEnd > body.size() - TrailerSize) return false;
    Pieces.Body = body.subspan(0, infoPos);
    Pieces.Info = info;
    Pieces.Text = body.subspan(textPos, textEnd - textPos);
    for (size_t i = textEnd; i < pidEnd; i += 2) Pieces.Pids.push_back(uint16_t(body[i] | (body[i + 1] << 8)));
    Pieces.Trailer = trailer;
    return true;
}

// A kind 0 page with a slot code is handed to Factory. Any page not filled that way that holds key
// records becomes Source 3. With ProtocolCount 0 the image carries no keys of its own, and reading
// ends in success after the text.
bool ReadUsbRemoteImage(std::span<const uint8_t> Image, TCurrCodeInfo& CodeSet, TMyClientGsList& Library,
                        const TUsbFactoryFill& Factory) {
    TUsbImagePieces pieces;
    if (!SplitUsbImage(Image, pieces)) return false;
    for (int32_t p = 0; p < CodeSet.PageCount && p < UsbMaxModelPages; ++p) {
        uint16_t code = uint16_t(pieces.Info[2 * size_t(p)] | (pieces.Info[2 * size_t(p) + 1] << 8));
        bool filled = pieces.Info[usbinfo::PageKinds + size_t(p)] == 0 && code != usbinfo::NoSlotCode && Factory &&
                      Factory(p, code);
        if (!filled && pieces.Info[usbinfo::KeyCounts + size_t(p)] > 0) CodeSet.Source[size_t(p)] = 3;
    }
    CodeSet.ParseBrandModelText(std::string(pieces.Text.begin(), pieces.Text.end()));
    if (pieces.Info[usbinfo::ProtocolCount] == 0) return true;
    // The body sum is checked only when keys are going to be read.
    if (ByteSum(pieces.Body) != pieces.Info[usbinfo::BodySum]) return false;
    return ParseUsbRemoteImage(pieces.Pids, pieces.Body, pieces.Info, CodeSet, Library);
}

} // namespace irt
