/*
 * Maps between key definitions (indices into NetKeys), a page's slots, and the key numbers of the
 * remote picture. When KeySetOffset is nonzero, every page except page 0 is shifted, so slot =
 * definition − offset. ComputeKeyMarks builds, for each picture key, a mark saying whether its
 * slot is assigned, using one of three layouts. PictureKeyOfRow and RowOfPictureKey convert
 * between table rows and picture keys.
 */
#include "ui/main/KeySlotMap.h"

namespace irt {

namespace {

// The model of this id numbers its shift keys one lower on pages other than 0.
constexpr int32_t ShiftOffByOneModelId = 0x0A12;
constexpr int32_t SecondSetSpotKind = 2;

bool ShiftedPage(const TCurrCodeInfo& Info, int32_t Page) { return Info.KeySetOffset != 0 && Page != 0; }

uint8_t Assigned(const TCurrCodeInfo& Info, int32_t Page, int32_t Slot) {
    return Info.IsSlotAssigned(Page, Slot) ? 1 : 0;
}

// Page 0 shows every enabled definition; other pages show only the enabled ones of OwnKeyType.
bool OwnKeyOnPage(const TNetKeyInfo& Def, int32_t Page) {
    return Def.Enabled && (Page == 0 || Def.KeyType == OwnKeyType);
}

// Linear search for the first definition whose KeyCode equals the key type; -1 when none matches.
int32_t LinkedDefinition(const TCurrCodeInfo& Info, uint8_t KeyType) {
    for (size_t c = 0; c < Info.NetKeys.size(); ++c)
        if (Info.NetKeys[c].KeyCode == KeyType) return int32_t(c);
    return -1;
}

// The same number and value go to both the first set and the second set.
void MarkBoth(std::vector<TKeyMark>& Marks, int32_t KeyNumber, uint8_t Value) {
    Marks.push_back({KeyNumber, false, Value});
    Marks.push_back({KeyNumber, true, Value});
}

} // namespace

// Example: offset 10 on page 1 maps definition 12 to slot 2, while definition 5 gives -1. The
// result also needs HasSlot on that page.
int32_t SlotOfDefinition(const TCurrCodeInfo& Info, int32_t Page, int32_t Def) {
    if (Def < 0 || size_t(Def) >= Info.NetKeys.size()) return -1;
    int32_t slot = Def;
    if (ShiftedPage(Info, Page)) {
        if (Def < Info.KeySetOffset) return -1;
        slot = Def - Info.KeySetOffset;
    }
    return Info.HasSlot(Page, slot) ? slot : -1;
}

// Inverse of SlotOfDefinition, checked only against the NetKeys range, not against HasSlot.
int32_t DefinitionOfSlot(const TCurrCodeInfo& Info, int32_t Page, int32_t Slot) {
    if (Slot < 0) return -1;
    int32_t def = ShiftedPage(Info, Page) ? Slot + Info.KeySetOffset : Slot;
    return size_t(def) < Info.NetKeys.size() ? def : -1;
}

std::string KeyNameForSlot(const TCurrCodeInfo& Info, int32_t Page, int32_t Slot) {
    int32_t def = DefinitionOfSlot(Info, Page, Slot);
    return def < 0 ? std::string() : Info.NetKeys[size_t(def)].KeyName.str();
}

std::vector<TKeyMark> ComputeKeyMarks(const TCurrCodeInfo& Info, int32_t Page) {
    std::vector<TKeyMark> marks;
    const int32_t pageKeys = std::min<int32_t>(Info.PageKeyCount, int32_t(Info.NetKeys.size()));
    // Offset layout, which ignores Page. With offset 3 and PageKeyCount 5, numbers 1–3 are page 0
    // slots 0–2, and numbers 4–5 are page 1 slots 0–1.
    if (Info.KeySetOffset != 0) {
        const int32_t k = Info.KeySetOffset;
        for (int32_t n = 1; n <= k; ++n) marks.push_back({n, false, Assigned(Info, 0, n - 1)});
        for (int32_t n = k + 1; n <= Info.PageKeyCount; ++n) marks.push_back({n, false, Assigned(Info, 1, n - k - 1)});
        return marks;
    }
    int32_t number = 0;
    // Numbers count only the shown definitions, so they stay consecutive even when some are
    // skipped.
    for (int32_t i = 0; i < pageKeys; ++i)
        if (OwnKeyOnPage(Info.NetKeys[size_t(i)], Page)) marks.push_back({++number, false, Assigned(Info, Page, i)});
    if (Info.DoublePages) {
        number = 0;
        // The second set reads definitions PageKeyCount up to twice that, capped by NetKeys, and
        // numbering restarts at 1.
        const int32_t end = std::min<int32_t>(2 * Info.PageKeyCount, int32_t(Info.NetKeys.size()));
        for (int32_t i = Info.PageKeyCount; i < end; ++i)
            if (OwnKeyOnPage(Info.NetKeys[size_t(i)], Page)) marks.push_back({++number, true, Assigned(Info, Page, i)});
    }
    // Macro or linked keys are numbered after the enabled ones.
    number = Info.EnabledKeyCount;
    if (Info.HasMacroKeys) {
        for (int32_t i = 0; i < pageKeys; ++i) {
            if (Info.NetKeys[size_t(i)].KeyType != MacroKeyType) continue;
            // A macro key is marked only when this page and page 0 both have the slot and page 0's
            // slot is a macro.
            bool macro = Info.HasSlot(Page, i) && Info.HasSlot(0, i) && Info.KeySlots[0][size_t(i)].IsMacro;
            MarkBoth(marks, ++number, macro ? 1 : 0);
        }
    } else if (Info.EnabledKeyCount != Info.PageKeyCount) {
        for (int32_t i = 0; i < pageKeys; ++i) {
            const uint8_t type = Info.NetKeys[size_t(i)].KeyType;
            if (type == OwnKeyType) continue;
            int32_t linked = LinkedDefinition(Info, type);
            // The mark carries the assignment of the linked definition on this page, or 0 when no
            // definition is linked.
            MarkBoth(marks, ++number, linked >= 0 ? Assigned(Info, Page, linked) : 0);
        }
    }
    return marks;
}

TPictureKey PictureKeyOfRow(const TCurrCodeInfo& Info, int32_t Page, int32_t Slot, bool IsMacro) {
    if (IsMacro) return {Slot + 1, false};
    // Non-macro keys go by CountEnabledKeys for the slot. Example: with EnabledKeyCount 20, a
    // count of 23 gives key 3 of the second set.
    const int32_t a = Info.CountEnabledKeys(Slot);
    if (ShiftedPage(Info, Page)) return {a + Info.KeySetOffset, false};
    if (a > Info.EnabledKeyCount) return {a - Info.EnabledKeyCount, true};
    return {a, false};
}

TRowTarget RowOfPictureKey(const TCurrCodeInfo& Info, int32_t Page, int32_t KeyNumber, int32_t Kind,
                           bool ShiftState) {
    int32_t a = KeyNumber;
    if (Info.KeySetOffset != 0) {
        // Offset layout: with offset 3, key 5 gives row 2 with second member 1, and key 2 gives
        // row 2 with 0. Other layouts return -1 as the second member.
        if (a > Info.KeySetOffset) return {a - Info.KeySetOffset, 1};
        return {a, 0};
    }
    // Example: with EnabledKeyCount 20, key 3 pressed while shifted becomes 23.
    if (Kind == SecondSetSpotKind || ShiftState) {
        a += Info.EnabledKeyCount;
        if (ShiftState && Info.ModelId == ShiftOffByOneModelId && Page != 0) --a;
    }
    return {a, -1};
}

} // namespace irt
