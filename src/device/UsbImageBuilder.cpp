/*
 * Turns a remote model's key slots into a USB remote image. ImageBuilder::Run collects each slot's
 * protocol and parameters into parts_.Keys: library protocols are copied into local_ by PID, and
 * raw waves are learned into local_. It then maps page-0 key ids to slot indices and groups keys
 * by protocol in first-seen order. For each group, BuildGroupImage makes the function block and
 * key data before AssembleRemoteImage joins the parts into Info.Image. Key data is written by
 * KeyDataWriter, which walks the elements once the decoder has been set to each key's parameters.
 */
#include "device/UsbImageBuilder.h"

#include <algorithm>

#include "device/UsbElementWalk.h"
#include "device/UsbFunctionBlock.h"
#include "device/UsbImageLayout.h"
#include "device/UsbTimerValues.h"
#include "protocol/DurationText.h"
#include "protocol/IrPub.h"
#include "protocol/LearnedProtocol.h"
#include "protocol/RadixDigits.h"

namespace irt {

size_t UsbImageSizeLimit(bool HasMacroKeys) { return HasMacroKeys ? UsbImageLimitMacro : UsbImageLimitPlain; }

bool UsbImageFits(const TSSByteArray& Image, bool HasMacroKeys) {
    return Image.size() <= UsbImageSizeLimit(HasMacroKeys);
}

namespace {

// The alternating base-four form of D binary digits: a 1 at digit position k
// becomes 3 or 1 by the parity of k, a 0 stays 0.
uint64_t alternatingForm(uint64_t v, int32_t D, int32_t digitPos) {
    uint64_t out = 0;
    for (int32_t i = 0; i < D && i < 32; ++i)
        if ((v >> i) & 1) out |= uint64_t((digitPos + i) % 2 == 0 ? 3 : 1) << (2 * i);
    return out;
}

struct KeyDataWriter {
    TMyTeeView& view;
    int32_t fillCorrection;
    int32_t width;
    int32_t symbolCount;
    bool symbol3Moved;
    std::string& error;

    bool fail(std::string text) {
        error = std::move(text);
        return false;
    }

    // A DigitRange on a copy narrows both the digit count and the value, and rewrites the walked
    // element's Durations to the narrowed count.
    bool dataValue(const TUsbWalkItem& w, TSSByteArray& out, int32_t digitPos) {
        const TProtocolElementRec& c = *w.Content;
        int32_t full = 0;
        if (!DataDigitCount(c, full)) return fail("element " + std::to_string(c.Id) + " has no digit count");
        int32_t D = full;
        int64_t v = c.Value;
        if (w.IsReference && !IsBlankText(w.Element->DigitRange.view())) {
            bool ok = false;
            v = ExtractDigitRange(TrimBlanks(w.Element->DigitRange.view()), full, uint8_t(symbolCount), D, c.Value, &ok);
            if (!ok) return fail("element " + std::to_string(w.Element->Id) + " has a bad digit range");
            w.Element->Durations = std::to_string(D);
        }
        // With symbol 3 moved the digits are binary; they are reordered as such.
        uint8_t radix = uint8_t(symbol3Moved ? 2 : symbolCount);
        v = ReverseDigitOrder(D, radix, view.RootRec()->DigitOrder != 0, v);
        // An inverse flips the low D * width bits.
        if (w.Inverse) v = InvertLowBits64(D * width, true, v);
        // Bytes needed for the digits. For example, 8 digits at width 2 give 2 bytes. With symbol
        // 3 moved, each digit takes two bits, so 5 digits also give 2 bytes.
        int32_t B = (D * width + 7) / 8;
        uint64_t bits = static_cast<uint64_t>(v);
        if (symbol3Moved) {
            bits = alternatingForm(bits, D, digitPos);
            B = (2 * D + 7) / 8;
        }
        // Written low byte first, at most 8 bytes.
        for (int32_t i = 0; i < B && i < 8; ++i) out.push_back(uint8_t(bits >> (8 * i)));
        return true;
    }

    // If the text is empty or does not parse as integers, no fill is written and the walk goes on.
    bool fillValue(const TProtocolElementRec& c, TSSByteArray& fills) {
        bool ok = false;
        UserStrArray v;
        ParseIntList(c.Durations.view(), ',', ok, v);
        if (!ok || v.empty()) return true;
        int64_t before = 0;
        for (size_t i = 0; i + 1 < v.size(); ++i) before += v[i] < 0 ? -int64_t(v[i]) : v[i];
        // For example, Generated 10000 with items 500, -500, x gives before = 1000 and F = 27000.
        // The error message reports F / 3 as microseconds.
        int64_t F = 3 * (int64_t(c.Generated) - fillCorrection - before);
        if (F < 0) F = -F;
        if (F > UsbMaxSpaceTicks) return fail("a fill of " + std::to_string(F / 3) + " us is too long for the remote");
        WriteUsbTicks24(fills, uint32_t(F));
        return true;
    }

    // Data values are written in walk order. On-request data writes nothing but still moves
    // digitPos on by its full count, so the alternating form stays in step. Fills come only from a
    // frame's own elements, are kept apart, and are appended after all data.
    bool key(TSSByteArray& out) {
        TSSByteArray fills;
        int32_t digitPos = 0;
        bool ok = WalkUsbElements(
            view,
            [&](const TUsbWalkItem& w) {
                const TProtocolElementRec& c = *w.Content;
                if (c.IsData) {
                    if (c.Kind != TProtocolElementRec::KindOnRequest && !dataValue(w, out, digitPos)) return false;
                    int32_t full = 0;
                    DataDigitCount(c, full);
                    digitPos += full;
                } else if (w.OwnElements && c.Durations.view().find_first_of("xX") != std::string_view::npos) {
                    return fillValue(c, fills);
                }
                return true;
            },
            error);
        out.insert(out.end(), fills.begin(), fills.end());
        return ok;
    }
};

} // namespace

bool BuildGroupKeyData(TMyTeeView& View, TIRDecoding& Decoder, int32_t FillCorrection, TSSByteArray& KeyData,
                       const TSSByteArray& FunctionBlock, const TParaGetGSList& Keys, int32_t SymbolCount,
                       bool Symbol3Moved, std::string& Error) {
    KeyData.clear();
    // The block here carries its length byte, so index 5 is block byte DigitWidth. With symbol 3
    // moved, each digit is one binary bit.
    int32_t width = Symbol3Moved ? 1 : (FunctionBlock.size() > 5 ? FunctionBlock[5] : 1);
    KeyDataWriter writer{View, FillCorrection, width, SymbolCount, Symbol3Moved, Error};
    size_t length = 0;
    // Each key resets the decoder to this view with a repeat count of 1 and the key's values
    // before the walk. Every key must give key data of the same length as the first.
    for (size_t k = 0; k < Keys.size(); ++k) {
        Decoder.SetProtocol(&View);
        Decoder.RepeatCount = 1;
        Decoder.SetParams(Keys[k].Values, false);
        if (!Decoder.EncodeOk()) {
            Error = "the protocol does not encode";
            return false;
        }
        size_t start = KeyData.size();
        if (!writer.key(KeyData)) return false;
        size_t own = KeyData.size() - start;
        if (k == 0) length = own;
        else if (own != length) {
            Error = "the keys of one protocol give key data of different lengths";
            return false;
        }
    }
    return true;
}

bool BuildGroupImage(const TMyClientGsList& LocalList, TIRDecoding& Decoder, int32_t LibIndex,
                     const TParaGetGSList& Keys, TSSByteArray& FunctionBlock, TSSByteArray& KeyData,
                     std::string& Error) {
    KeyData.clear();
    FunctionBlock.clear();
    if (LibIndex < 0 || size_t(LibIndex) >= LocalList.size() || Keys.empty()) {
        Error = "the protocol is not in the list";
        return false;
    }
    const TMyTeeView& library = *LocalList[size_t(LibIndex)].View;
    if (!library.RootRec()) {
        Error = "the protocol has no root record";
        return false;
    }
    // PID0119 uses its fixed block, built from the keys' values alone.
    if (IsPid0119(library.RootRec()->PID.view())) {
        std::vector<TInt64Arr> values;
        for (const TParaGetGS& k : Keys) values.push_back(k.Values);
        BuildPid0119Block(values, FunctionBlock, KeyData);
        return true;
    }
    TMyTeeView copy;
    CloneProtocol(library, copy);
    TProtocolRootRec& root = *copy.RootRec();
    bool moved = IsBlankText(root.Symbols[2].view()) && !IsBlankText(root.Symbols[3].view());
    // Build later finds symbols 2 and 3 both set and moves nothing.
    if (moved) root.Symbols[2] = root.Symbols[3];
    Decoder.SetProtocol(&copy);
    Decoder.RepeatCount = 1;
    Decoder.SetParams(Keys.front().Values, false);
    if (!Decoder.EncodeOk()) {
        Error = "the protocol does not encode";
        return false;
    }
    int32_t symbolCount = 0, fillCorrection = 0;
    TSSByteArray block;
    if (BuildFunctionBlock(copy, symbolCount, fillCorrection, block, &Error) < 0) return false;
    FunctionBlock.reserve(block.size() + 1);
    // The length byte is the block length minus one, so a 256-byte block gives 255.
    FunctionBlock.push_back(uint8_t(block.size() - 1));
    FunctionBlock.insert(FunctionBlock.end(), block.begin(), block.end());
    TMyTeeView keyView;
    // Key data is written from a fresh clone, which lacks the symbol move. moved tells the writer
    // to use binary digits instead.
    CloneProtocol(library, keyView);
    bool ok = BuildGroupKeyData(keyView, Decoder, fillCorrection, KeyData, FunctionBlock, Keys, symbolCount, moved,
                                Error);
    Decoder.SetProtocol(nullptr);
    return ok;
}

namespace {

class ImageBuilder {
public:
    ImageBuilder(TCurrCodeInfo& info, const TMyClientGsList& library, TUsbBuildError& error)
        : info_(info), library_(library), error_(error) {}
    // Slots whose key could not be placed: slots past the page size that are assigned, and raw
    // waves that do not learn.
    TKeySlotRefs LeftOut;
    bool Run();

private:
    bool fail(UsbBuildFault fault, std::string text) {
        error_.Fault = fault;
        error_.Text = std::move(text);
        return false;
    }
    bool collectKeys();
    bool takeSlot(int32_t page, int32_t slot, TUsbVantorKey& key);
    void makeCodeMap();
    bool groupKeys(TParaGetGSLists& lists);

    TCurrCodeInfo& info_;
    const TMyClientGsList& library_;
    TUsbBuildError& error_;
    TMyClientGsList local_;
    TUsbImageParts parts_;
};

// A library slot adds its protocol to local_ once per PID and keeps at most min(UserParamCount,
// KeyParamCount) values. A raw wave of at least two durations is learned instead. A failed
// learning goes to LeftOut but is not an error.
bool ImageBuilder::takeSlot(int32_t page, int32_t slot, TUsbVantorKey& key) {
    const TSrcKeyInfo& s = info_.KeySlots[size_t(page)][size_t(slot)];
    if (s.ProtocolIndex >= 0) {
        if (size_t(s.ProtocolIndex) >= library_.size() || !library_[size_t(s.ProtocolIndex)].View->RootRec())
            return fail(UsbBuildFault::BadProtocolIndex,
                        "a key names protocol " + std::to_string(s.ProtocolIndex) + ", which the library does not hold");
        const TProtocolEntry& entry = library_[size_t(s.ProtocolIndex)];
        std::string pid = entry.View->RootRec()->PID.str();
        int32_t index = FindProtocolIndexIn(local_, pid);
        if (index < 0) index = AppendProtocolEntry(entry, local_);
        key.GroupIndex = index;
        size_t count = std::min<size_t>(size_t(std::max(0, UserParamCount(*entry.View))), KeyParamCount);
        key.Values.assign(s.Params.begin(), s.Params.begin() + ptrdiff_t(count));
        return true;
    }
    const TIR_RawWaves& waves = info_.RawWaves[size_t(page)];
    if (size_t(slot) < waves.size() && waves[size_t(slot)].Durations.size() >= 2) {
        // Learning runs on the shared decoder; its repeat setting is left as found.
        int32_t maxRepeat = GlobalDecoder().MaxRepeat;
        key.GroupIndex =
            LearnProtocol(waves[size_t(slot)].Durations, waves[size_t(slot)].Carrier, local_, key.Values);
        GlobalDecoder().MaxRepeat = maxRepeat;
        if (key.GroupIndex < 0) LeftOut.push_back({page, slot});
    }
    return true;
}

bool ImageBuilder::collectKeys() {
    TUsbVantorKSrc& src = parts_.Keys;
    int32_t modelPages = info_.PageCount;
    if (modelPages > UsbMaxModelPages)
        return fail(UsbBuildFault::TooManyPages, "the model has " + std::to_string(modelPages) +
                                                     " pages; the remote's image has room for " +
                                                     std::to_string(UsbMaxModelPages));
    // With double pages, page j's slots past KeyCount go to page j + modelPages. For example, with
    // 3 model pages and 40 keys, slot 45 of page 1 goes to page 4, index 5.
    src.PageCount = info_.DoublePages ? 2 * modelPages : modelPages;
    src.KeyCount = info_.PageKeyCount;
    src.Pages.assign(size_t(src.PageCount), TUsbVantorKeys(size_t(src.KeyCount)));
    for (auto& page : src.Pages)
        for (size_t i = 0; i < page.size() && i < info_.NetKeys.size(); ++i) page[i].KeyId = info_.NetKeys[i].KeyCode;
    for (int32_t j = 0; j < modelPages; ++j) {
        const TSrcKeyInfoItems& slots = info_.KeySlots[size_t(j)];
        for (int32_t k = 0; k < int32_t(slots.size()); ++k) {
            int32_t page = j, index = k;
            if (info_.DoublePages && k >= src.KeyCount) {
                page = j + modelPages;
                index = k - src.KeyCount;
            }
            if (index >= src.KeyCount) {
                if (info_.IsSlotAssigned(j, k)) LeftOut.push_back({j, k});
                continue;
            }
            TUsbVantorKey& key = src.Pages[size_t(page)][size_t(index)];
            key.Delay = slots[size_t(k)].MacroDelay / UsbMacroDelayUnit;
            // A macro's slots, its second-set copies too, follow its first-set key's switch.
            const int32_t macroSwitch = info_.HasMacroKeys ? info_.MacroSwitchOf(k) : -1;
            // A slot tied to a macro switch is skipped unless that first-set slot exists and holds
            // a macro.
            if (macroSwitch >= 0 && !(info_.HasSlot(0, macroSwitch) && info_.KeySlots[0][size_t(macroSwitch)].IsMacro))
                continue;
            if (!takeSlot(j, k, key)) return false;
        }
    }
    return true;
}

// Maps each key id to its slot on page 0. The reverse loop makes the lowest index win for a
// repeated id. An id of 0 is never mapped, and if every id is 0 the map is emptied.
void ImageBuilder::makeCodeMap() {
    const TUsbVantorKeys& page0 = parts_.Keys.Pages.empty() ? TUsbVantorKeys() : parts_.Keys.Pages[0];
    uint8_t m = 0;
    for (const TUsbVantorKey& k : page0) m = std::max(m, k.KeyId);
    parts_.CodeMap.assign(size_t(m) + 1, -1);
    for (size_t i = page0.size(); i-- > 0;)
        if (page0[i].KeyId > 0) parts_.CodeMap[page0[i].KeyId] = int32_t(i);
    if (m == 0) parts_.CodeMap.clear();
}

// Groups are ordered by first appearance across pages. Within a group, keys are listed page by
// page in ascending code order, each with its values cut to the protocol's parameter count.
bool ImageBuilder::groupKeys(TParaGetGSLists& lists) {
    std::vector<int32_t>& order = parts_.GroupOrder;
    for (const TUsbVantorKeys& page : parts_.Keys.Pages)
        for (const TUsbVantorKey& k : page)
            if (k.GroupIndex >= 0 && std::find(order.begin(), order.end(), k.GroupIndex) == order.end())
                order.push_back(k.GroupIndex);
    lists.assign(order.size(), {});
    bool any = false;
    for (size_t g = 0; g < order.size(); ++g) {
        const TMyTeeView& view = *local_[size_t(order[g])].View;
        size_t params = size_t(std::max(0, UserParamCount(view)));
        for (const TUsbVantorKeys& page : parts_.Keys.Pages)
            for (size_t c = 1; c < parts_.CodeMap.size(); ++c) {
                int32_t pos = parts_.CodeMap[c];
                if (pos < 0 || page[size_t(pos)].GroupIndex != order[g]) continue;
                TParaGetGS item;
                item.GroupIndex = order[g];
                item.ParamCount = uint8_t(std::min<size_t>(params, 255));
                const TInt64Arr& v = page[size_t(pos)].Values;
                item.Values.assign(v.begin(), v.begin() + ptrdiff_t(std::min(params, v.size())));
                lists[g].push_back(std::move(item));
                any = true;
            }
    }
    if (!any) return fail(UsbBuildFault::NoKeys, "no key has a protocol");
    // A protocol whose keys all lie where no code reaches them gets no block.
    for (size_t g = order.size(); g-- > 0;)
        if (lists[g].empty()) {
            order.erase(order.begin() + ptrdiff_t(g));
            lists.erase(lists.begin() + ptrdiff_t(g));
        }
    return true;
}

bool ImageBuilder::Run() {
    if (!collectKeys()) return false;
    makeCodeMap();
    TParaGetGSLists lists;
    if (!groupKeys(lists)) return false;
    TIRDecoding decoder;
    for (size_t g = 0; g < lists.size(); ++g) {
        TDownData d;
        std::string why;
        const TProtocolEntry& entry = local_[size_t(parts_.GroupOrder[g])];
        std::string pid = entry.View->RootRec()->PID.str();
        if (!BuildGroupImage(local_, decoder, parts_.GroupOrder[g], lists[g], d.FunctionBlock, d.KeyData, why))
            return fail(UsbBuildFault::GroupFailed, pid + ": " + why);
        // KeyCount is 16 bits wide.
        if (lists[g].size() > 0xFFFF) return fail(UsbBuildFault::BeyondFormat, pid + ": too many keys");
        d.KeyCount = uint16_t(lists[g].size());
        int16_t number = PidToNumber(pid);
        if (number < 0) return fail(UsbBuildFault::GroupFailed, "\"" + pid + "\" is not a protocol number");
        parts_.PidNumbers.push_back(uint16_t(number));
        parts_.Groups.push_back(std::move(d));
    }
    TSSByteArray image;
    size_t bodyLength = 0;
    std::string why;
    if (!AssembleRemoteImage(info_, parts_, image, bodyLength, why)) return fail(UsbBuildFault::BeyondFormat, why);
    info_.Image = std::move(image);
    info_.ImageLength = int32_t(bodyLength);
    return true;
}

} // namespace

bool BuildUsbRemoteImage(TCurrCodeInfo& Info, const TMyClientGsList& Library, TUsbBuildError& Error,
                         TKeySlotRefs* LeftOut) {
    // LeftOut is filled only when the build succeeds; otherwise it is emptied.
    Error = {};
    ImageBuilder builder(Info, Library, Error);
    const bool built = builder.Run();
    if (LeftOut) *LeftOut = built ? builder.LeftOut : TKeySlotRefs{};
    return built;
}

} // namespace irt
