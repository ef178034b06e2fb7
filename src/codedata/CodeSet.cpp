/*
 * Holds the shared current code set and its operations. ApplyModelFrame sizes the key definitions
 * and each page's slots from a model record; the store, copy and clear methods then keep each
 * page's RawWaves either empty or exactly as long as its KeySlots. A slot counts as assigned when
 * it has a protocol index, or else a wave of at least two durations, and every query and key
 * export follows that rule. The brand and model text writer and parser use the same
 * carriage-return format, so their output can be read back in.
 */
#include "codedata/CodeSet.h"

#include <algorithm>

#include "codedata/ModelFile.h"
#include "protocol/ProtocolLibrary.h"
#include "platform/AsciiCase.h"
#include "protocol/DurationText.h"

namespace irt {

// The one instance that the header declares extern.
TCurrCodeInfo CurrCodeInfo;

namespace {
bool validPage(int32_t Page) { return Page >= 0 && Page < MaxCodePages; }

// The decimal digits of N read as a hexadecimal number (12 gives 0x12).
int64_t decimalDigitsAsHex(int64_t N) {
    int64_t v = 0;
    for (char c : std::to_string(N)) v = v * 16 + (c - '0');
    return v;
}
} // namespace

void CopyRawWave(const TIR_RawWave& Source, TIR_RawWave& Dest) {
    Dest.Carrier = Source.Carrier;
    Dest.Durations = Source.Durations;
}

void TCurrCodeInfo::ApplyModelFrame(const TMyModelRecord& Rec) {
    // The count is held to ModelKeyCapacity before it is narrowed to a byte, and every size below
    // comes from this held count.
    const uint8_t keyCount = static_cast<uint8_t>(std::min<size_t>(Rec.KeyCount, ModelKeyCapacity));
    HasMacroKeys = false;
    ModelName = Rec.ModelName.str();
    ModelKeyCount = keyCount;
    UsbFamily = Rec.UsbFamily;
    DoublePages = Rec.DoublePages;
    ChipType = Rec.ChipType;
    // With double pages each page carries half the keys; for example, 21 keys give 10.
    PageKeyCount = DoublePages ? keyCount / 2 : keyCount;
    ModelId = Rec.ModelId;
    PageCount = static_cast<uint8_t>(std::min<size_t>(Rec.PageCount, ModelPageNameCount));
    KeySetOffset = Rec.KeySetOffset;

    // Pages below PageCount get one slot per key definition and the others get none. All waves are
    // dropped, so the rule that RawWaves is empty or as long as the slots holds from the start.
    NetKeys.assign(keyCount, TNetKeyInfo{});
    for (int32_t p = 0; p < MaxCodePages; ++p) {
        bool used = p < PageCount;
        PageNames[p] = used ? Rec.PageNames[p].view() : std::string_view();
        KeySlots[p].assign(used ? keyCount : 0, TSrcKeyInfo{});
        RawWaves[p].clear();
    }
    for (size_t i = 0; i < keyCount; ++i) {
        const TModelKey& key = Rec.Keys[i];
        TNetKeyInfo& def = NetKeys[i];
        // KeyIndex 1 gives id 0.
        def.DefaultKeyId = static_cast<uint16_t>(key.KeyIndex - 1);
        // A key past the first page's share takes the code of the key PageKeyCount places earlier,
        // plus 56. With PageKeyCount 10, key 12 takes key 2's code; a code of 210 would give 266
        // and is held at 255.
        if (i < PageKeyCount)
            def.KeyCode = key.KeyCode;
        else
            def.KeyCode = static_cast<uint8_t>(std::min(Rec.Keys[i - PageKeyCount].KeyCode + SecondSetCodeShift, 255));
        def.KeyName = key.Name.view();
        def.Enabled = key.Disabled == 0;
        def.KeyType = key.KeyType;
        def.SecondSet = i >= KeySetOffset;
        if (def.KeyType == MacroKeyType) HasMacroKeys = true;
    }
    // Maps are reset so GetPageKeyId uses default ids until the caller loads maps. Only
    // definitions 0 to PageKeyCount-1 are counted as enabled. ClearAllPages runs last so that
    // every page starts empty.
    PageKeyIdMap = NoMaps();
    EnabledKeyCount = static_cast<uint8_t>(CountEnabledKeys(int32_t(PageKeyCount) - 1));
    ClearAllPages();
}

bool TCurrCodeInfo::HasSlot(int32_t Page, int32_t Slot) const {
    return validPage(Page) && Slot >= 0 && static_cast<size_t>(Slot) < KeySlots[Page].size();
}

bool TCurrCodeInfo::IsMacroDefinition(int32_t Index) const {
    return Index >= 0 && static_cast<size_t>(Index) < NetKeys.size() && NetKeys[Index].KeyType == MacroKeyType;
}

int32_t TCurrCodeInfo::MacroSwitchOf(int32_t Index) const {
    // On double pages a second-half index folds onto its first-half key: with PageKeyCount 10,
    // index 13 gives 3. A PageKeyCount of 0 skips the modulo.
    const int32_t first = DoublePages && PageKeyCount > 0 ? Index % PageKeyCount : Index;
    return IsMacroDefinition(Index) || IsMacroDefinition(first) ? first : -1;
}

const TIR_RawWave* TCurrCodeInfo::RawWaveAt(int32_t Page, int32_t Slot) const {
    // Null when the page's wave array was never fitted (it is empty), as well as when the page or
    // slot is out of range.
    if (!validPage(Page) || Slot < 0 || static_cast<size_t>(Slot) >= RawWaves[Page].size()) return nullptr;
    return &RawWaves[Page][Slot];
}

void TCurrCodeInfo::FitRawWaves(int32_t Page) {
    TIR_RawWaves& waves = RawWaves[Page];
    // Because a length change wipes every wave of the page, callers must copy out any wave they
    // still need before this call.
    if (waves.size() == KeySlots[Page].size()) return;
    waves.assign(KeySlots[Page].size(), TIR_RawWave{});
}

void TCurrCodeInfo::StoreKeyInSlot(int32_t Page, int32_t Slot, const _TPX_Key& Key) {
    if (!HasSlot(Page, Slot)) return;
    // A protocol key overwrites only the protocol fields. A wave already in the slot stays, but
    // IsSlotAssigned and GetSlotKey look at the protocol first.
    if (Key.ProtocolIndex >= 0) {
        if (size_t(Key.ProtocolIndex) >= ProtocolLibrary.size()) return; // not in the library
        const TProtocolRootRec* root = ProtocolLibrary[size_t(Key.ProtocolIndex)].View->RootRec();
        if (!root) return;
        TSrcKeyInfo& slot = KeySlots[Page][Slot];
        slot.ProtocolIndex = Key.ProtocolIndex;
        slot.PID = root->PID.str();
        slot.ProtocolName = root->Name.str();
        slot.Params = Key.Params;
        slot.KeyName = Key.KeyName.view();
        slot.Origin = Key.Origin;
        return;
    }
    // A wave shorter than two durations would not count as assigned, so it is not stored at all.
    if (Key.RawWave.Durations.size() < 2) return;
    // Creates the page's wave array at slot length when it is still empty.
    FitRawWaves(Page);
    CopyRawWave(Key.RawWave, RawWaves[Page][Slot]);
    // The wave is the slot's key now: a protocol left there would stand in for it.
    ForgetSlotProtocol(Page, Slot);
    TSrcKeyInfo& slot = KeySlots[Page][Slot];
    slot.KeyName = Key.KeyName.view();
    slot.Origin = Key.Origin;
}

bool TCurrCodeInfo::IsSlotAssigned(int32_t Page, int32_t Slot) const {
    if (!HasSlot(Page, Slot)) return false;
    // The protocol is checked first, so a slot that holds both a protocol and a wave reads as a
    // protocol key.
    if (KeySlots[Page][Slot].ProtocolIndex >= 0) return true;
    const TIR_RawWave* wave = RawWaveAt(Page, Slot);
    return wave && wave->Durations.size() >= 2;
}

int32_t TCurrCodeInfo::CountProtocolKeys(int32_t Page) const {
    if (!validPage(Page)) return 0;
    return static_cast<int32_t>(std::count_if(KeySlots[Page].begin(), KeySlots[Page].end(),
                                              [](const TSrcKeyInfo& s) { return s.ProtocolIndex >= 0; }));
}

int32_t TCurrCodeInfo::CountAssignedKeys(int32_t Page) const {
    if (!validPage(Page)) return 0;
    int32_t n = 0;
    for (size_t i = 0; i < KeySlots[Page].size(); ++i)
        if (IsSlotAssigned(Page, static_cast<int32_t>(i))) ++n;
    return n;
}

int32_t TCurrCodeInfo::CountAllAssignedKeys() const {
    int32_t n = 0;
    // Only pages below PageCount are counted, even when pages beyond it still carry texts.
    for (int32_t p = 0; p < std::min<int32_t>(PageCount, MaxCodePages); ++p) n += CountAssignedKeys(p);
    return n;
}

int32_t TCurrCodeInfo::CountEnabledKeys(int32_t LastIndex) const {
    int32_t n = 0;
    // A LastIndex of -1 counts nothing.
    for (int32_t i = 0; i <= LastIndex && static_cast<size_t>(i) < NetKeys.size(); ++i)
        if (NetKeys[i].Enabled) ++n;
    return n;
}

int32_t TCurrCodeInfo::IndexOfKeyId(int32_t KeyId) const {
    for (size_t i = 0; i < NetKeys.size(); ++i)
        if (NetKeys[i].DefaultKeyId == KeyId) return static_cast<int32_t>(i);
    return -1;
}

uint16_t TCurrCodeInfo::GetPageKeyId(int32_t Page, int32_t Index) const {
    if (Index < 0 || static_cast<size_t>(Index) >= NetKeys.size()) return 0;
    const TNetKeyInfo& def = NetKeys[Index];
    // PageKeyIdMap picks one of the 8 columns; NoKeyIdMap (255) or any value of 8 or more skips
    // the table. A -1 entry in the chosen column also falls back to the default id.
    if (validPage(Page) && PageKeyIdMap[Page] < KeyIdMapCount) {
        int16_t mapped = def.KeyIdMaps[Page][PageKeyIdMap[Page]];
        if (mapped != -1) return static_cast<uint16_t>(mapped);
    }
    return def.DefaultKeyId;
}

std::string TCurrCodeInfo::GetKeyDisplayName(int32_t Page, int32_t Index) const {
    if (Index < 0 || static_cast<size_t>(Index) >= NetKeys.size()) return {};
    // On pages other than 0 the name comes from the definition KeySetOffset further on. For
    // example, with offset 20, index 3 on page 1 shows definition 23's name.
    size_t shifted = static_cast<size_t>(Index) + KeySetOffset;
    // A shift past the last definition keeps the key's own name.
    if (KeySetOffset != 0 && Page != 0 && shifted < NetKeys.size()) return NetKeys[shifted].KeyName.str();
    return NetKeys[Index].KeyName.str();
}

bool TCurrCodeInfo::GetSlotKey(int32_t Page, int32_t Slot, _TPX_Key& Key) const {
    if (!IsSlotAssigned(Page, Slot)) return false;
    const size_t i = size_t(Slot);
    const TSrcKeyInfo& slot = KeySlots[Page][i];
    Key = _TPX_Key{};
    Key.KeyName = slot.KeyName.view();
    // A slot past the definitions has no key id and gets -1.
    Key.KeyId = i < NetKeys.size() ? NetKeys[i].DefaultKeyId : -1;
    Key.Origin = slot.Origin;
    if (slot.ProtocolIndex >= 0) {
        Key.ProtocolIndex = slot.ProtocolIndex;
        Key.Params = slot.Params;
    } else {
        Key.ProtocolIndex = -1;
        CopyRawWave(RawWaves[Page][i], Key.RawWave);
    }
    return true;
}

void TCurrCodeInfo::GetPageKeys(int32_t Page, _TPX_Keys& Keys, bool EnabledOnly) const {
    Keys.clear();
    if (!validPage(Page)) return;
    for (size_t i = 0; i < KeySlots[Page].size(); ++i) {
        int32_t slotIndex = static_cast<int32_t>(i);
        // With EnabledOnly, disabled definitions, macro definitions and slots without a definition
        // are all skipped.
        if (EnabledOnly && (i >= NetKeys.size() || !NetKeys[i].Enabled || IsMacroDefinition(slotIndex))) continue;
        _TPX_Key key;
        if (GetSlotKey(Page, slotIndex, key)) Keys.push_back(std::move(key));
    }
}

void TCurrCodeInfo::SetTestCode(int32_t Page, std::string_view Text) {
    if (!validPage(Page)) return;
    // The page loses its source and device type. Its waves are dropped, so only the test protocol
    // keys below remain.
    ForgetPageSource(Page);
    CodeText[Page] = Text;
    DeviceType[Page] = "";
    RawWaves[Page].clear();
    // When PID0051 is not in the library the index is -1, so every slot keeps the PID text but
    // none of them counts as assigned.
    const int32_t testProtocol = FindProtocolIndex("PID0051");
    const TProtocolRootRec* root = testProtocol >= 0 ? ProtocolLibrary[size_t(testProtocol)].View->RootRec() : nullptr;
    const std::string testName = root ? root->Name.str() : std::string();
    for (size_t i = 0; i < KeySlots[Page].size(); ++i) {
        TSrcKeyInfo& slot = KeySlots[Page][i];
        slot.ProtocolIndex = testProtocol;
        slot.PID = "PID0051";
        slot.KeyName = GetKeyDisplayName(Page, static_cast<int32_t>(i));
        slot.ProtocolName = testName;
        slot.Params = {};
        // Params carry the page and the slot number twice. For example, slot 11 gets 0x12 in
        // Params[1] and 12 in Params[2].
        slot.Params[0] = Page;
        slot.Params[1] = decimalDigitsAsHex(static_cast<int64_t>(i) + 1);
        slot.Params[2] = static_cast<int64_t>(i) + 1;
        slot.Origin = TKeyOrigin::Fill;
        // Only macro slots are reset to the default delay; other slots keep whatever delay they
        // had.
        if (IsMacroDefinition(static_cast<int32_t>(i))) slot.MacroDelay = DefaultMacroDelay;
    }
}

void TCurrCodeInfo::ClearPage(int32_t Page, bool ClearMacro) {
    if (!validPage(Page)) return;
    // Keys go first, because ClearPageKeys may keep user macro steps; only after that are the
    // source and code text reset.
    ClearPageKeys(Page, ClearMacro);
    ForgetPageSource(Page);
    CodeText[Page] = "";
}

void TCurrCodeInfo::ForgetPageSource(int32_t Page) {
    Brand[Page] = "";
    Model[Page] = "";
    SourceIndex[Page] = -1;
    CodeId[Page] = -1;
    Source[Page] = 0;
}

void TCurrCodeInfo::ClearPageKeys(int32_t Page, bool ClearMacro) {
    if (!validPage(Page)) return;
    for (size_t i = 0; i < KeySlots[Page].size(); ++i) {
        const int32_t slot = static_cast<int32_t>(i);
        // A cleared macro slot keeps IsMacro and MacroDelay, which is the macro's switch and
        // delay; EmptySlot would reset IsMacro.
        if (ClearMacro || !IsMacroDefinition(slot)) {
            EmptySlot(Page, slot);
            continue;
        }
        // A fill's key in a macro slot (an earlier fill's, the owner's) goes with
        // the refill; the user's own step stays, with the macro's switch and delay.
        if (KeySlots[Page][i].IsUsers()) continue;
        ForgetSlotCode(Page, slot);
        KeySlots[Page][i].KeyName = "";
    }
    // A kept step keeps its wave; a page without one has no waves at all.
    const bool keptWave = std::any_of(RawWaves[Page].begin(), RawWaves[Page].end(),
                                      [](const TIR_RawWave& w) { return !w.Durations.empty(); });
    if (!keptWave) RawWaves[Page].clear();
}

void TCurrCodeInfo::EmptySlot(int32_t Page, int32_t Slot) {
    if (!HasSlot(Page, Slot)) return;
    ForgetSlotCode(Page, Slot);
    KeySlots[Page][Slot].KeyName = "";
    // MacroDelay is not reset here.
    KeySlots[Page][Slot].IsMacro = false;
}

void TCurrCodeInfo::ForgetSlotProtocol(int32_t Page, int32_t Slot) {
    if (!HasSlot(Page, Slot)) return;
    TSrcKeyInfo& slot = KeySlots[Page][Slot];
    slot.ProtocolIndex = -1;
    slot.PID = "";
    slot.ProtocolName = "";
    slot.Params = {};
}

void TCurrCodeInfo::ForgetSlotCode(int32_t Page, int32_t Slot) {
    if (!HasSlot(Page, Slot)) return;
    ForgetSlotProtocol(Page, Slot);
    TSrcKeyInfo& slot = KeySlots[Page][Slot];
    // Origin goes back to Fill. The wave is cleared only when the page's array reaches this slot.
    slot.Origin = TKeyOrigin::Fill;
    if (static_cast<size_t>(Slot) < RawWaves[Page].size()) RawWaves[Page][Slot] = TIR_RawWave{};
}

void TCurrCodeInfo::TakeMacroStepsAsUsers(int32_t Page) {
    if (!validPage(Page)) return;
    for (size_t i = 0; i < KeySlots[Page].size(); ++i) {
        TSrcKeyInfo& slot = KeySlots[Page][i];
        // Only fill keys in assigned macro slots change. Keys that belong to the owner or the user
        // keep their origin.
        if (IsMacroDefinition(int32_t(i)) && IsSlotAssigned(Page, int32_t(i)) && slot.Origin == TKeyOrigin::Fill)
            slot.Origin = TKeyOrigin::Kept;
    }
}

void TCurrCodeInfo::ClearAllPages() {
    // At least 4 pages are cleared even when PageCount is smaller, and never more than
    // MaxCodePages. A page with no slots only loses its texts and source.
    const int32_t last = std::min<int32_t>(std::max<int32_t>(PageCount, 4), MaxCodePages);
    for (int32_t p = 0; p < last; ++p) ClearPage(p, true);
    HistoryIndex = -1;
}

void TCurrCodeInfo::CopyKeySlot(int32_t SourcePage, int32_t SourceSlot, int32_t DestPage, int32_t DestSlot) {
    if (!HasSlot(SourcePage, SourceSlot) || !HasSlot(DestPage, DestSlot)) return;
    // Taken before the destination is emptied: the two may be the same wave, and
    // the source may be in the array about to be refitted.
    const TIR_RawWave* wave = RawWaveAt(SourcePage, SourceSlot);
    const bool hasWave = wave && !wave->Durations.empty();
    TIR_RawWave copy;
    if (hasWave) copy = *wave;
    const TSrcKeyInfo& src = KeySlots[SourcePage][SourceSlot];
    TSrcKeyInfo& dst = KeySlots[DestPage][DestSlot];
    dst.ProtocolIndex = src.ProtocolIndex;
    dst.KeyName = src.KeyName;
    dst.PID = src.PID;
    dst.ProtocolName = src.ProtocolName;
    dst.Params = src.Params;
    dst.MacroDelay = src.MacroDelay;
    dst.IsMacro = src.IsMacro;
    dst.Origin = src.Origin;
    // The destination's old wave is emptied first, so a source with only a protocol leaves no
    // stale wave behind.
    if (static_cast<size_t>(DestSlot) < RawWaves[DestPage].size()) RawWaves[DestPage][DestSlot] = TIR_RawWave{};
    if (hasWave) {
        // Since the array is either empty or already at slot length, this only creates it when it
        // is missing.
        FitRawWaves(DestPage);
        CopyRawWave(copy, RawWaves[DestPage][DestSlot]);
    }
}

std::string TCurrCodeInfo::FormatBrandModelText() const {
    // A page 0 whose code text is TEST, in any case, gives no brand and model text.
    if (EqualsNoCaseAscii(CodeText[0].view(), "TEST")) return {};
    std::string text;
    // Each page below PageCount writes its brand, a return, its model and a return. For example,
    // brands A and C with models B and D give "A\rB\rC\rD\r".
    for (int32_t p = 0; p < std::min<int32_t>(PageCount, MaxCodePages); ++p) {
        text += TrimBlanks(Brand[p].view());
        text += '\r';
        text += TrimBlanks(Model[p].view());
        text += '\r';
    }
    return text;
}

void TCurrCodeInfo::ParseBrandModelText(std::string_view Text) {
    // The parts between carriage returns; the one after a final return is no part.
    TStrArray parts;
    size_t start = 0;
    // For example, "A\rB\r" gives the parts A and B, while "A\r\rB" gives A, an empty part and B.
    // Empty text gives no parts.
    while (start < Text.size()) {
        size_t end = Text.find('\r', start);
        if (end == std::string_view::npos) end = Text.size();
        parts.emplace_back(Text.substr(start, end - start));
        start = end + 1;
    }
    for (int32_t p = 0; p < std::min<int32_t>(PageCount, MaxCodePages); ++p) {
        // Page p uses parts 2p and 2p+1. When the model part is missing, the brand may still be
        // set but parsing stops, so later pages keep their old texts.
        size_t b = 2 * static_cast<size_t>(p);
        // Trimmed after the cut, as the writer trims: a rebuild gives the same text.
        if (b < parts.size()) Brand[p] = TrimBlanks(Cp936Prefix(parts[b], Brand[p].Capacity));
        if (b + 1 >= parts.size()) return;
        Model[p] = TrimBlanks(Cp936Prefix(parts[b + 1], Model[p].Capacity));
    }
}

} // namespace irt
