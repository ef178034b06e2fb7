/*
 * Builds the memory image written to an IR remote from the current model's code info.
 * BuildIrRemoteImage first collects the key codes and every page's keys, copying each used
 * protocol into a local list or learning one from a raw wave. For the test code it swaps in the
 * fixed test keys. It then groups the keys by protocol, encodes each group through
 * EncodeImageProtocol, and has AssembleIrRemoteImage lay out the header, group blocks, page
 * bitmaps, key records and brand text. The local list is freed on every path out of the build.
 */
#include "device/IrImageBuilder.h"

#include <algorithm>
#include <string_view>

#include "device/DeviceRecords.h"
#include "platform/AsciiCase.h"
#include "protocol/DurationText.h"
#include "protocol/IrPub.h"
#include "protocol/LearnedProtocol.h"

namespace irt {

namespace {

constexpr int32_t TestKeyCount = 56;
constexpr int32_t AsBuiltWriteCounter = 2;
constexpr int32_t RescaledCarrier = 33623;
constexpr int32_t RescaledMark = 13;
constexpr int32_t RescaleMarkBase = 22;
// Also the limit on groups: a group's position must fit a byte and stay below this value.
constexpr uint8_t NoGroup = 255;

TIrBuildResult failure(IrBuildStatus s, std::string message, std::string reason) {
    return {s, std::move(message), std::move(reason), {}};
}

std::string joinValues(const std::vector<std::string>& parts) {
    std::string out;
    // Example: {"1","-2"} gives "1,-2".
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "," : "") + parts[i];
    return out;
}

TInt64Arr firstValues(const TKeyParams& params, size_t count) {
    TInt64Arr v(count, 0);
    // Missing values are 0 and extra ones dropped, so the result always has count entries.
    for (size_t i = 0; i < count && i < params.size(); ++i) v[i] = params[i];
    return v;
}

// Key codes of the first PageKeyCount definitions and the same plus 56, ascending;
// codes that would pass 255 name no key.
std::vector<uint8_t> modelKeyCodes(const TCurrCodeInfo& Info, uint8_t& Base) {
    std::vector<uint8_t> codes;
    uint8_t smallest = 255;
    // Only the first PageKeyCount definitions count, bounded by how many exist.
    const size_t n = std::min<size_t>(Info.PageKeyCount, Info.NetKeys.size());
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = Info.NetKeys[i].KeyCode;
        smallest = std::min(smallest, c);
        codes.push_back(c);
        // A code c adds c and c + SecondSetCodeShift; a shifted code above 255 is dropped, not
        // wrapped.
        if (c + SecondSetCodeShift <= 255) codes.push_back(static_cast<uint8_t>(c + SecondSetCodeShift));
    }
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    // 9 when every code is above 8, else 1, and 1 with no definitions. Example: smallest code 10
    // gives base 9, so code 10 later takes bitmap bit 1.
    Base = n > 0 && smallest > 8 ? 9 : 1;
    return codes;
}

// Every slot of every page with its protocol copied into the local list.
TIRVantorKSrc collectKeys(const TCurrCodeInfo& Info, const TMyClientGsList& Library, TMyClientGsList& Local) {
    TIRVantorKSrc src;
    src.PageCount = Info.PageCount;
    // The key count of page 0 is applied to every page; slots past a page's own list get no
    // protocol.
    src.KeyCount = int32_t(Info.KeySlots[0].size());
    src.Pages.resize(size_t(src.PageCount));
    for (int32_t p = 0; p < src.PageCount; ++p) {
        auto& keys = src.Pages[size_t(p)];
        keys.resize(size_t(src.KeyCount));
        const auto& slots = Info.KeySlots[size_t(p)];
        const auto& waves = Info.RawWaves[size_t(p)];
        for (size_t s = 0; s < keys.size(); ++s) {
            TIRVantorKey& k = keys[s];
            // The key id comes from the definition at the same position on every page, 0 past the
            // end of the definitions.
            k.KeyId = s < Info.NetKeys.size() ? Info.NetKeys[s].KeyCode : 0;
            if (s >= slots.size()) continue;
            const TSrcKeyInfo& slot = slots[s];
            // A valid library protocol wins over a raw wave. It is copied into Local once per PID,
            // and later keys reuse its local index.
            if (slot.ProtocolIndex >= 0 && size_t(slot.ProtocolIndex) < Library.size()) {
                const TProtocolEntry& entry = Library[size_t(slot.ProtocolIndex)];
                const std::string pid = entry.View->RootRec() ? entry.View->RootRec()->PID.str() : "";
                int32_t local = FindProtocolIndexIn(Local, pid);
                if (local < 0) local = AppendProtocolEntry(entry, Local);
                k.GroupIndex = local;
                // Values are cut or padded with 0 to the protocol's user parameter count.
                k.Values = firstValues(slot.Params, size_t(UserParamCount(*entry.View)));
            } else if (s < waves.size() && waves[s].Durations.size() >= 2) {
                k.GroupIndex = LearnProtocol(waves[s].Durations, waves[s].Carrier, Local, k.Values);
            }
        }
    }
    return src;
}

// The assigned slots that got no key record: the remote will lack them.
TKeySlotRefs leftOutKeys(const TCurrCodeInfo& Info, const TIRVantorKSrc& Keys, uint8_t Base) {
    TKeySlotRefs out;
    for (int32_t p = 0; p < Keys.PageCount; ++p) {
        const auto& keys = Keys.Pages[size_t(p)];
        for (int32_t s = 0; s < int32_t(Info.KeySlots[size_t(p)].size()); ++s) {
            // Held means it got a protocol and its code is at or above the base, since placePage
            // drops codes below the base.
            const bool held = size_t(s) < keys.size() && keys[size_t(s)].GroupIndex >= 0 && keys[size_t(s)].KeyId >= Base;
            if (!held && Info.IsSlotAssigned(p, s)) out.push_back({p, s});
        }
    }
    return out;
}

// The "ABCD" test image: 56 keys of the test protocol on page 0, none elsewhere.
bool makeTestKeys(const TMyClientGsList& Library, TMyClientGsList& Local, TIRVantorKSrc& src,
                  std::vector<uint8_t>& codes, uint8_t& base) {
    // Emptying Local drops the protocols collectKeys gathered, so only the test protocol is left.
    FreeProtocolList(Local);
    const int32_t lib = FindProtocolIndexIn(Library, IrTestProtocol);
    if (lib < 0) return false;
    const int32_t local = AppendProtocolEntry(Library[size_t(lib)], Local);
    src.KeyCount = TestKeyCount;
    codes.clear();
    for (int32_t p = 0; p < src.PageCount; ++p) {
        auto& keys = src.Pages[size_t(p)];
        // Every page gets keys with ids 1..56, but only page 0 gets the protocol and values.
        keys.assign(TestKeyCount, {});
        for (int32_t n = 1; n <= TestKeyCount; ++n) {
            TIRVantorKey& k = keys[size_t(n - 1)];
            k.KeyId = static_cast<uint8_t>(n);
            if (p != 0) continue;
            k.GroupIndex = local;
            // The second value packs n's two decimal digits into the two halves of a byte: n = 23
            // gives 2*16 + 3 = 35, that is 0x23.
            k.Values = {191, (n / 10) * 16 + n % 10, n};
        }
    }
    for (int32_t n = 1; n <= TestKeyCount; ++n) codes.push_back(static_cast<uint8_t>(n));
    for (int32_t n = 1; n <= TestKeyCount; ++n) codes.push_back(static_cast<uint8_t>(n + SecondSetCodeShift));
    // Codes 1..56 and the same shifted by SecondSetCodeShift, with base 1, replacing the model's.
    base = 1;
    return true;
}

TAnlsyDataLists makeGroups(const TIRVantorKSrc& src, const TMyClientGsList& Local) {
    TAnlsyDataLists groups;
    // Groups are looked up by local index linearly, so group order follows the first key of each
    // protocol, page by page.
    auto groupOf = [&](int32_t local) -> TAnlsysStru* {
        for (auto& g : groups)
            if (g.LibIndex == local) return &g;
        return nullptr;
    };
    for (const auto& page : src.Pages)
        for (const auto& k : page) {
            if (k.GroupIndex < 0 || groupOf(k.GroupIndex)) continue;
            TAnlsysStru g;
            g.LibIndex = k.GroupIndex;
            const TMyTeeView& view = *Local[size_t(k.GroupIndex)].View;
            g.PID = view.RootRec() ? view.RootRec()->PID.view() : std::string_view();
            TTrueParaArray params;
            GetUserParams(view, false, params);
            // Capped to fit its byte.
            g.ParamCount = static_cast<uint8_t>(std::min<size_t>(params.size(), 255));
            for (size_t i = 0; i < g.ParamCount; ++i) g.DigitCounts.push_back(params[i].DigitCount);
            g.SameFlags.assign(g.ParamCount, false);
            groups.push_back(std::move(g));
        }
    // A second pass collects each group's keys across all pages, with the page in Slot and the
    // values cut or padded to ParamCount.
    for (auto& g : groups) {
        for (size_t p = 0; p < src.Pages.size(); ++p)
            for (const auto& k : src.Pages[p]) {
                if (k.GroupIndex != g.LibIndex) continue;
                TGSKeyValue kv;
                kv.Slot = int32_t(p);
                kv.KeyId = k.KeyId;
                kv.Values = k.Values;
                kv.Values.resize(g.ParamCount, 0);
                g.Keys.push_back(std::move(kv));
            }
        g.KeyCount = int32_t(g.Keys.size());
        bool all = true;
        for (size_t i = 0; i < g.ParamCount; ++i) {
            // True when all keys share value i; with one key every flag is true.
            g.SameFlags[i] = std::all_of(g.Keys.begin(), g.Keys.end(),
                                         [&](const TGSKeyValue& k) { return k.Values[i] == g.Keys[0].Values[i]; });
            all = all && g.SameFlags[i];
        }
        // Every key keeps at least its first value in its own data.
        if (g.ParamCount > 0 && all) g.SameFlags[0] = false;
    }
    return groups;
}

std::string rescaledSymbol(const UserStrArray& values, int32_t unit, int64_t& A) {
    std::vector<int64_t> v(values.begin(), values.end());
    // Values are scaled by the old time unit first. The first positive one sets A to
    // RescaleMarkBase minus it; A carries over from symbol to symbol. Example: unit 10 and
    // {56,-56} give 560, -560, then A = 22 - 560 = -538, then "13,-1098".
    for (auto& x : v) x *= unit;
    for (int64_t x : v)
        if (x > 0) {
            A = RescaleMarkBase - x;
            break;
        }
    std::vector<std::string> parts;
    for (int64_t x : v) parts.push_back(std::to_string(x > 0 ? RescaledMark : x + A));
    return joinValues(parts);
}

std::string rescaledLiteral(const UserStrArray& values, int64_t A) {
    std::vector<std::string> parts;
    // Uses the A left by the last symbol that had a positive value, without scaling by the unit;
    // -FillDuration stays as the placeholder "-x".
    for (int32_t x : values) {
        if (x == -FillDuration)
            parts.push_back("-x");
        else
            parts.push_back(std::to_string(x > 0 ? int64_t(RescaledMark) : x + A));
    }
    return joinValues(parts);
}

// Edits the symbol strings of the copy that is encoded; true when symbol 3 moved into 2.
bool moveSymbol3(TMyTeeView& copy) {
    auto& sym = copy.RootRec()->Symbols;
    // Only when symbol 2 is blank and symbol 3 is not; symbol 3 keeps its text.
    if (!IsBlankText(sym[2].view()) || IsBlankText(sym[3].view())) return false;
    sym[2] = sym[3].view();
    return true;
}

struct Placed {
    int32_t Start = 0; // image position of the page's bitmap
    uint8_t RecordLength = 0;
    uint8_t KeyCount = 0;
};

} // namespace

TIRDecoding& IrImageDecoder() {
    // One engine for the program, created on first use.
    static TIRDecoding engine;
    return engine;
}

bool RescaleWithoutCarrier(TMyTeeView& View) {
    TProtocolRootRec& root = *View.RootRec();
    const int32_t unit = root.TimeUnit;
    // Carrier and unit are replaced before rewriting; the old unit stays in unit for the scaling.
    root.Carrier = RescaledCarrier;
    root.TimeUnit = 1;
    int64_t A = 0;
    for (auto& s : root.Symbols) {
        // Read up to the first blank symbol; one that does not parse stays unchanged.
        if (IsBlankText(s.view())) break;
        bool ok = false;
        UserStrArray values;
        ParseIntList(s.view(), ',', ok, values);
        if (!ok) continue;
        std::string text = rescaledSymbol(values, unit, A);
        // Fails at the first text over a field's capacity, leaving earlier fields rewritten;
        // EncodeImageProtocol runs this on a clone, so the library view is untouched.
        if (text.size() > s.Capacity) return false;
        s = text;
    }
    for (size_t f = 0; f < View.FrameCount(); ++f) {
        TMyTeeMode* frame = View.Frame(f);
        for (size_t e = 0; e < frame->Count(); ++e) {
            TProtocolElementRec* el = frame->GetChild(e)->ElementRec();
            // Only non-data elements hold literal durations to rewrite.
            if (!el || el->IsData != 0) continue;
            bool ok = false;
            UserStrArray values;
            ParseIntList(el->Durations.view(), ',', ok, values);
            if (!ok) continue;
            std::string text = rescaledLiteral(values, A);
            if (text.size() > el->Durations.Capacity) return false;
            el->Durations = text;
        }
    }
    return true;
}

int32_t EncodeImageProtocol(TIRDecoding& Engine, TMyClientGsList& LocalList, TAnlsysStru& Group, uint8_t ChipType) {
    // Refused before any work; BuildIrRemoteImage reports this code as a protocol the remote
    // cannot send.
    if (EqualsNoCaseAscii(Group.PID.view(), "PID0119")) return IrRefusedProtocol;
    if (Group.LibIndex < 0 || size_t(Group.LibIndex) >= LocalList.size()) return irblock::BadReference;
    TMyTeeView& library = *LocalList[size_t(Group.LibIndex)].View;
    if (!library.RootRec() || Group.Keys.empty()) return irblock::NotExpressible;
    TMyTeeView copy;
    // All edits go to the clone. The key data step still reads the library view, together with the
    // moved flag.
    CloneProtocol(library, copy);
    const bool moved = moveSymbol3(copy);
    // A carrier of 0 needs the rescale first; a field overflow there fails the group.
    if (copy.RootRec()->Carrier == 0 && !RescaleWithoutCarrier(copy)) return irblock::TickOverflow;
    int32_t symbols = 0, bits = 1;
    bool flip = false;
    const int32_t r = BuildProtocolBlock(Engine, copy, Group, Group.Block, symbols, bits, flip, moved, ChipType);
    // Cleared right after use, since copy ends with this call.
    Engine.SetProtocol(nullptr);
    // Results up to 10 fail: negatives pass through, 0..10 become NotExpressible.
    if (r <= 10) return r < 0 ? r : irblock::NotExpressible;
    return BuildProtocolKeyData(Engine, library, moved, flip, symbols, bits, Group);
}

namespace {

const TSSByteArray* keyDataOf(const TAnlsyDataLists& Groups, int32_t local, int32_t page, int32_t keyId,
                              uint8_t& groupIndex) {
    // The group's position in Groups is what a record stores; when no group holds the key,
    // groupIndex ends as NoGroup and the result is null.
    for (size_t g = 0; g < Groups.size(); ++g) {
        if (Groups[g].LibIndex != local) continue;
        groupIndex = static_cast<uint8_t>(g);
        for (const auto& k : Groups[g].Keys)
            if (k.Slot == page && k.KeyId == keyId) return &k.KeyData;
    }
    groupIndex = NoGroup;
    return nullptr;
}

void putU16(TSSByteArray& image, size_t at, uint32_t v) {
    // Low byte first: 0x1234 is written as 34, 12.
    image[at] = static_cast<uint8_t>(v);
    image[at + 1] = static_cast<uint8_t>(v >> 8);
}

struct Layout {
    TSSByteArray& image;
    std::string& error;

    bool address(size_t pos, uint32_t& out) {
        // Positions become remote addresses by adding IrAddressShift; an address over 0xFFFF or a
        // position past the buffer fails with a message in error.
        out = uint32_t(pos) + IrAddressShift;
        if (out > 0xFFFF || pos > IrImageBufferSize) return fail("the image is larger than the remote's memory");
        return true;
    }
    bool fail(std::string why) {
        error = std::move(why);
        return false;
    }
};

// Bitmap and records of one page; the records of keys whose code has no bit are left out
// when the code lies below the base (the remote could not find them and they would shift the others).
bool placePage(const TIRVantorKeys& keys, int32_t page, const TAnlsyDataLists& Groups,
               const std::vector<uint8_t>& KeyCodes, uint8_t Base, Layout& out, Placed& placed) {
    // The longest key data of the page sets one record length for all its records, plus one byte
    // for the group.
    size_t longest = 0;
    bool any = false;
    for (const auto& k : keys) {
        if (k.GroupIndex < 0) continue;
        uint8_t g;
        const TSSByteArray* data = keyDataOf(Groups, k.GroupIndex, page, k.KeyId, g);
        any = true;
        if (data) longest = std::max(longest, data->size());
    }
    placed.Start = int32_t(out.image.size());
    // A page without protocol keys gets no bitmap or records; Start still marks the current end.
    if (!any) return true;
    if (longest + 1 > 255) return out.fail("a key's data are longer than a record can hold");
    placed.RecordLength = static_cast<uint8_t>(longest + 1);
    const size_t bitmap = out.image.size();
    out.image.resize(bitmap + IrBitmapSize, 0);
    // Records follow KeyCodes order; codes below Base, and codes with no protocol key on this
    // page, get neither bit nor record.
    for (uint8_t code : KeyCodes) {
        if (code < Base) continue;
        auto it = std::find_if(keys.begin(), keys.end(),
                               [&](const TIRVantorKey& k) { return k.KeyId == code && k.GroupIndex >= 0; });
        if (it == keys.end()) continue;
        const int32_t b = code - Base;
        // Bit b goes into byte b/8 at bit b%8: code 20 with base 9 sets bit 3 of byte 1. Codes at
        // or past IrBitmapKeys get a record but no bit.
        if (b < IrBitmapKeys) out.image[bitmap + size_t(b / 8)] |= static_cast<uint8_t>(1u << (b % 8));
        uint8_t g = NoGroup;
        const TSSByteArray* data = keyDataOf(Groups, it->GroupIndex, page, it->KeyId, g);
        out.image.push_back(g);
        if (data) out.image.insert(out.image.end(), data->begin(), data->end());
        // Each record is its group byte, its key data, then zeros up to RecordLength.
        out.image.resize(out.image.size() + placed.RecordLength - 1 - (data ? data->size() : 0), 0);
        // Checked before the increment, so 255 records is the limit.
        if (placed.KeyCount == 255) return out.fail("a page has more than 255 keys");
        ++placed.KeyCount;
    }
    return true;
}

} // namespace

int32_t AssembleIrRemoteImage(const TCurrCodeInfo& Info, const TIRVantorKSrc& Keys, const TAnlsyDataLists& Groups,
                              const std::vector<uint8_t>& KeyCodes, uint8_t BaseCode, TSSByteArray& Image,
                              std::string& Error) {
    if (Keys.PageCount > IrImagePageSlots) {
        Error = "the image has room for " + std::to_string(IrImagePageSlots) + " pages";
        return 0;
    }
    if (Groups.size() >= NoGroup) {
        Error = "the image has room for 254 protocols";
        return 0;
    }
    TSSByteArray image(IrHeaderSize, 0);
    Layout out{image, Error};
    // Each page slot's two-byte code id starts as 0xFFFF.
    for (int32_t p = 0; p < IrImagePageSlots; ++p) putU16(image, size_t(2 * p), 0xFFFF);
    StampHeaderDate(image);
    bool allFactory = true;
    for (int32_t p = 0; p < Keys.PageCount; ++p) {
        const uint8_t source = Info.Source[size_t(p)];
        // Only factory pages (source 0) with a code id store it. Byte 8+p gets the source, with
        // any value above 1 stored as 2.
        if (source == 0 && Info.CodeId[size_t(p)] != -1) putU16(image, size_t(2 * p), uint16_t(Info.CodeId[size_t(p)]));
        image[size_t(8 + p)] = source <= 1 ? source : 2;
        allFactory = allFactory && source == 0;
    }
    // Holds the group count, or 0 when every page is factory; 0 also skips the byte sum and the
    // PID list below.
    image[29] = allFactory ? 0 : static_cast<uint8_t>(Groups.size());
    image.push_back(static_cast<uint8_t>(Keys.PageCount));
    const size_t slotTable = image.size();
    // One three-byte entry per possible page and one two-byte address per group are reserved now
    // and filled once positions are known.
    image.resize(slotTable + 3 * IrImagePageSlots, 0);
    const size_t offsets = image.size();
    image.resize(offsets + 2 * Groups.size(), 0);
    for (size_t g = 0; g < Groups.size(); ++g) {
        uint32_t a;
        if (!out.address(image.size(), a)) return 0;
        // Each address is taken before its block is appended, so it points at the block's first
        // byte.
        putU16(image, offsets + 2 * g, a);
        image.insert(image.end(), Groups[g].Block.begin(), Groups[g].Block.end());
    }
    for (int32_t p = 0; p < Keys.PageCount; ++p) {
        Placed placed;
        if (!placePage(Keys.Pages[size_t(p)], p, Groups, KeyCodes, BaseCode, out, placed)) return 0;
        uint32_t a;
        // A slot entry points past the page's bitmap, at its first record, and holds the record
        // length; byte 15+p gets the key count.
        if (!out.address(size_t(placed.Start) + IrBitmapSize, a)) return 0;
        image[size_t(15 + p)] = placed.KeyCount;
        putU16(image, slotTable + size_t(3 * p), a);
        image[slotTable + size_t(3 * p) + 2] = placed.RecordLength;
    }
    const size_t recordsEnd = image.size();
    uint32_t endAddress;
    // Only a range check; bytes 30 and 12 get the raw position, not the address.
    if (!out.address(recordsEnd, endAddress)) return 0;
    putU16(image, 30, uint32_t(recordsEnd));
    // The sum covers everything after the header up to the end of the records, before the text is
    // added.
    if (image[29] != 0) image[27] = ByteSum(std::span<const uint8_t>(image).subspan(IrHeaderSize));
    const std::string text = Info.FormatBrandModelText();
    // Its length must fit byte 14.
    if (text.size() > 255) return out.fail("the brand and model text is longer than 255 bytes"), 0;
    image.insert(image.end(), text.begin(), text.end());
    putU16(image, 12, uint32_t(recordsEnd));
    image[14] = static_cast<uint8_t>(text.size());
    if (image[29] != 0)
        for (const auto& g : Groups) {
            const size_t at = image.size();
            image.resize(at + 2);
            putU16(image, at, uint16_t(PidToNumber(g.PID.view())));
        }
    image[24] = EqualsNoCaseAscii(Info.CodeText[0].view(), "TEST") ? 1 : 0;
    putU16(image, 25, AsBuiltWriteCounter);
    // Set last, after every header byte is written.
    SetHeaderSum(image);
    if (image.size() > IrImageBufferSize) return out.fail("the image is larger than the remote's memory"), 0;
    Image = std::move(image);
    return int32_t(Image.size());
}

TIrBuildResult BuildIrRemoteImage(TCurrCodeInfo& Info, const TMyClientGsList& Library, TIRDecoding& Engine) {
    if (Info.PageCount > IrImagePageSlots)
        return failure(IrBuildStatus::TooManyPages, "The remote holds at most 4 device pages",
                       "the model has " + std::to_string(Info.PageCount) + " pages");
    TMyClientGsList local;
    uint8_t base = 1;
    // Codes and base come from the model's definitions; the test code replaces both.
    std::vector<uint8_t> codes = modelKeyCodes(Info, base);
    TIRVantorKSrc keys = collectKeys(Info, Library, local);
    if (EqualsNoCaseAscii(Info.CodeText[0].view(), IrTestCodeText) &&
        !makeTestKeys(Library, local, keys, codes, base)) {
        FreeProtocolList(local);
        return failure(IrBuildStatus::NoTestProtocol, std::string(IrTestProtocol) + " error!",
                       "the test protocol is not in the library");
    }
    TAnlsyDataLists groups = makeGroups(keys, local);
    TIrBuildResult result;
    // The test image stands in for every key on purpose.
    if (!EqualsNoCaseAscii(Info.CodeText[0].view(), IrTestCodeText)) result.LeftOut = leftOutKeys(Info, keys, base);
    if (groups.empty()) {
        result = failure(IrBuildStatus::NoProtocolKeys, "Unknown error founded", "no key has a protocol");
    } else {
        // Groups are encoded in order, and the first failure stops the loop; then no image is
        // assembled.
        for (auto& g : groups) {
            const int32_t r = EncodeImageProtocol(Engine, local, g, Info.ChipType);
            if (r < 0) {
                result = failure(IrBuildStatus::GroupFailed, g.PID.str() + " error!",
                                 r == IrRefusedProtocol ? "the remote cannot send this protocol" : IrBlockErrorText(r));
                break;
            }
        }
    }
    if (result.ok()) {
        std::string error;
        // Info.Image changes only on success; a failing assembly returns 0 and never assigns
        // Image.
        if (AssembleIrRemoteImage(Info, keys, groups, codes, base, Info.Image, error) == 0)
            result = failure(IrBuildStatus::ImageTooLarge, "The image does not fit the remote", error);
    }
    FreeProtocolList(local);
    return result;
}

// Runs on the program's current code info, its protocol library and the shared engine.
TIrBuildResult BuildIrRemoteImage() { return BuildIrRemoteImage(CurrCodeInfo, ProtocolLibrary, IrImageDecoder()); }

} // namespace irt
