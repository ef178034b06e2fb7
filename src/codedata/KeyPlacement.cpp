#include "codedata/KeyPlacement.h"

#include <algorithm>
#include <vector>

#include "codedata/KeyAliases.h"
#include "codedata/KeyNameSets.h"
#include "platform/AsciiCase.h"
#include "protocol/DurationText.h"

namespace irt {

namespace {

int32_t slotCount(const TCurrCodeInfo& Info, int32_t Page) {
    return Info.HasSlot(Page, 0) ? static_cast<int32_t>(Info.KeySlots[Page].size()) : 0;
}

std::string_view definitionName(const TCurrCodeInfo& Info, int32_t Slot) {
    return static_cast<size_t>(Slot) < Info.NetKeys.size() ? Info.NetKeys[Slot].KeyName.view() : std::string_view();
}

// The first free slot i whose alias item (AliasItemOfSlot(i)) holds Name.
template <typename AliasItemOf>
int32_t findSlotByAliasWith(const TCurrCodeInfo& Info, int32_t Page, std::string_view Name, AliasItemOf AliasItemOfSlot) {
    if (IsBlankText(Name)) return -1;
    for (int32_t i = 0; i < slotCount(Info, Page); ++i) {
        if (Info.IsSlotAssigned(Page, i)) continue;
        int32_t item = AliasItemOfSlot(i);
        if (item >= 0 && NameInAliasItem(Name, item)) return i;
    }
    return -1;
}

// The first key not yet taken whose name is in alias item ItemIndex.
template <typename Taken>
int32_t findKeyByAliasItemWith(const _TPX_Keys& Keys, int32_t ItemIndex, Taken IsTaken) {
    for (size_t k = 0; k < Keys.size(); ++k) {
        if (IsTaken(k)) continue;
        std::string name = TrimBlanks(Keys[k].KeyName.view());
        if (!name.empty() && IsKeyNameOfItem(name, ItemIndex)) return static_cast<int32_t>(k);
    }
    return -1;
}

class PagePlacer {
public:
    PagePlacer(TCurrCodeInfo& info, _TPX_Keys& keys, int32_t page) : info_(info), keys_(keys), page_(page) {}

    void run(bool byKeyId) {
        // Sorting by name moves the page's own keys around: its macro slots stay
        // whole, waves included.
        if (byKeyId)
            info_.ClearPageKeys(page_, false);
        else
            for (int32_t i = 0; i < slotCount(info_, page_); ++i)
                if (!info_.IsMacroDefinition(i)) info_.EmptySlot(page_, i);
        info_.KeysLeftOut.clear();
        for (auto& k : keys_) k.Assigned = false;
        done_.assign(keys_.size(), false);
        filled_.assign(size_t(slotCount(info_, page_)), false);
        if (byKeyId) keyIdPass();
        // Sorting by name fills every slot an alias names; only macro slots can be taken then.
        aliasPass(byKeyId);
        eachUnplaced([&](const _TPX_Key& k) { return FindSlotByName(info_, page_, k.KeyName.view()); });
        aliasNamePass();
        eachUnplaced([&](const _TPX_Key& k) { return FindSlotByStandardName(info_, page_, k.KeyName.view()); });
        eachUnplaced([&](const _TPX_Key&) { return FirstFreeSlot(info_, page_); });
    }

private:
    // A slot this fill filled takes a later key of its own; any other goes through the one placement.
    bool mayTake(int32_t slot) const {
        return (size_t(slot) < filled_.size() && filled_[size_t(slot)]) || !SlotHeldAgainstFills(info_, page_, slot);
    }

    void place(size_t k, int32_t slot) {
        if (!mayTake(slot)) return;
        info_.StoreKeyInSlot(page_, slot, keys_[k]);
        keys_[k].Assigned = true;
        done_[k] = true;
        if (size_t(slot) < filled_.size()) filled_[size_t(slot)] = true;
    }

    // A model whose two key sets share key ids has several slots of one id: the
    // key takes the slot its text or record names, else the first of its id this
    // fill has not filled yet. With every such slot filled (always so where the
    // id has one slot), the later key wins the last of them. A slot the clearing
    // kept holds the user's own key: no key of the fill replaces it, and where it
    // holds every slot of the id the key is left out (HeldByUser), never sent
    // from another key's slot.
    static constexpr int32_t HeldByUser = -2;
    int32_t keyIdSlot(const _TPX_Key& key) const {
        std::vector<int32_t> slots;
        int32_t held = -1;
        for (int32_t i = 0; i < slotCount(info_, page_) && size_t(i) < info_.NetKeys.size(); ++i) {
            if (info_.GetPageKeyId(page_, i) != key.KeyId) continue;
            if (filled_[size_t(i)] || !info_.IsSlotAssigned(page_, i))
                slots.push_back(i);
            else if (held < 0)
                held = i;
        }
        if (slots.empty()) return held < 0 ? -1 : HeldByUser;
        // What the text or record names only where this fill has not filled it:
        // a byte other writers leave to chance must not take another key's slot.
        auto free = [&](int32_t s) { return !filled_[size_t(s)]; };
        if (std::find(slots.begin(), slots.end(), key.Slot) != slots.end() && free(key.Slot)) return key.Slot;
        if (key.IdRank > 0 && size_t(key.IdRank) < slots.size() && free(slots[size_t(key.IdRank)]))
            return slots[size_t(key.IdRank)];
        for (int32_t s : slots)
            if (free(s)) return s;
        // The later key wins over a fill's, and an owner's over an owner's (one
        // record's keys); the user's own key stays, and the later key is left
        // out and named, so that no user key goes without a word.
        const int32_t last = slots.back();
        const bool owners = info_.KeySlots[size_t(page_)][size_t(last)].IsOwner() && key.IsOwner();
        return SlotHeldAgainstFills(info_, page_, last) && !owners ? HeldByUser : last;
    }

    template <typename SlotOf>
    void eachUnplaced(SlotOf slotOf) {
        for (size_t k = 0; k < keys_.size(); ++k) {
            if (done_[k]) continue;
            int32_t slot = slotOf(keys_[k]);
            if (slot >= 0) place(k, slot);
        }
    }

    void keyIdPass() {
        for (size_t k = 0; k < keys_.size(); ++k) {
            int32_t slot = keyIdSlot(keys_[k]);
            if (slot >= 0) place(k, slot);
            if (slot != HeldByUser) continue;
            // Left out, not placed: no later pass places it elsewhere. Named by
            // the slot its text named, else by the first slot of its id.
            done_[k] = true;
            const int32_t named = info_.HasSlot(page_, keys_[k].Slot) ? keys_[k].Slot
                                                                     : FindSlotByKeyId(info_, page_, keys_[k].KeyId);
            NoteKeyLeftOut(info_, {page_, named});
        }
    }

    void aliasPass(bool onlyFreeSlots) {
        for (int32_t i = 0; i < slotCount(info_, page_); ++i) {
            if ((onlyFreeSlots && info_.IsSlotAssigned(page_, i)) || !mayTake(i)) continue;
            int32_t k = findKeyByAliasItemWith(keys_, i, [&](size_t j) { return bool(done_[j]); });
            if (k >= 0) place(size_t(k), i);
        }
    }

    // Each slot's alias item is looked up once, not once per key.
    void aliasNamePass() {
        std::vector<int32_t> itemOfSlot(slotCount(info_, page_));
        for (size_t i = 0; i < itemOfSlot.size(); ++i)
            itemOfSlot[i] = FindKeyAliasItem(definitionName(info_, static_cast<int32_t>(i)));
        eachUnplaced([&](const _TPX_Key& k) {
            return findSlotByAliasWith(info_, page_, k.KeyName.view(), [&](int32_t i) { return itemOfSlot[i]; });
        });
    }

    TCurrCodeInfo& info_;
    _TPX_Keys& keys_;
    int32_t page_;
    std::vector<bool> filled_; // slots this fill has filled
    std::vector<bool> done_;   // keys placed or left out
};

} // namespace

void AssignKeysToPage(TCurrCodeInfo& Info, _TPX_Keys& Keys, int32_t Page) { PagePlacer(Info, Keys, Page).run(true); }

void AssignKeysByName(TCurrCodeInfo& Info, _TPX_Keys& Keys, int32_t Page) { PagePlacer(Info, Keys, Page).run(false); }

void AssignKeysByIndex(TCurrCodeInfo& Info, _TPX_Keys& Keys, int32_t Page) {
    Info.ClearPageKeys(Page, false);
    Info.KeysLeftOut.clear();
    // What the clearing kept is the user's own: a key of its slot is left out.
    std::vector<bool> kept;
    for (int32_t i = 0; Info.HasSlot(Page, i); ++i) kept.push_back(Info.IsSlotAssigned(Page, i));
    for (auto& key : Keys) {
        key.Assigned = false;
        if (key.KeyId < 0 || !Info.HasSlot(Page, key.KeyId)) continue;
        if (kept[size_t(key.KeyId)]) {
            NoteKeyLeftOut(Info, {Page, key.KeyId});
            continue;
        }
        key.Assigned = PlaceKeyInSlot(Info, Page, key.KeyId, key);
    }
}

int32_t KeysLeftOutText(const TCurrCodeInfo& Info, const TKeySlotRefs& LeftOut) {
    const bool allKept = std::all_of(LeftOut.begin(), LeftOut.end(), [&](const TKeySlotRef& r) {
        return Info.HasSlot(r.Page, r.Slot) && Info.KeySlots[size_t(r.Page)][size_t(r.Slot)].Origin == TKeyOrigin::Kept;
    });
    return !LeftOut.empty() && allKept ? TxtKeysLeftOutByKept : TxtKeysLeftOutByUser;
}

bool SlotHeldAgainstFills(const TCurrCodeInfo& Info, int32_t Page, int32_t Slot) {
    if (!Info.IsSlotAssigned(Page, Slot)) return false;
    const TSrcKeyInfo& slot = Info.KeySlots[size_t(Page)][size_t(Slot)];
    return slot.Origin != TKeyOrigin::Fill;
}

bool PlaceKeyInSlot(TCurrCodeInfo& Info, int32_t Page, int32_t Slot, const _TPX_Key& Key) {
    if (!Info.HasSlot(Page, Slot)) return false;
    if (SlotHeldAgainstFills(Info, Page, Slot)) {
        NoteKeyLeftOut(Info, {Page, Slot});
        return false;
    }
    Info.StoreKeyInSlot(Page, Slot, Key);
    return true;
}

void NoteKeyLeftOut(TCurrCodeInfo& Info, const TKeySlotRef& At) {
    if (std::find(Info.KeysLeftOut.begin(), Info.KeysLeftOut.end(), At) == Info.KeysLeftOut.end())
        Info.KeysLeftOut.push_back(At);
}

int32_t FindKeyByAliasItem(const _TPX_Keys& Keys, int32_t ItemIndex) {
    return findKeyByAliasItemWith(Keys, ItemIndex, [&](size_t k) { return Keys[k].Assigned; });
}

int32_t FindSlotByName(const TCurrCodeInfo& Info, int32_t Page, std::string_view Name) {
    if (IsBlankText(Name)) return -1;
    for (int32_t i = 0; i < slotCount(Info, Page); ++i)
        if (!Info.IsSlotAssigned(Page, i) && EqualsNoCaseAscii(definitionName(Info, i), Name)) return i;
    return -1;
}

int32_t FindSlotByAlias(const TCurrCodeInfo& Info, int32_t Page, std::string_view Name) {
    return findSlotByAliasWith(Info, Page, Name,
                               [&](int32_t i) { return FindKeyAliasItem(definitionName(Info, i)); });
}

int32_t FindSlotByStandardName(const TCurrCodeInfo& Info, int32_t Page, std::string_view Name) {
    if (IsBlankText(Name)) return -1;
    for (int32_t i = 0; i < slotCount(Info, Page); ++i) {
        if (Info.IsSlotAssigned(Page, i) || static_cast<size_t>(i) >= Info.NetKeys.size()) continue;
        if (IsKeyNameAt(Name, Info.NetKeys[i].DefaultKeyId)) return i;
    }
    return -1;
}

int32_t FirstFreeSlot(const TCurrCodeInfo& Info, int32_t Page) {
    for (int32_t i = 0; i < slotCount(Info, Page); ++i)
        if (!Info.IsSlotAssigned(Page, i)) return i;
    return -1;
}

int32_t FindSlotByKeyId(const TCurrCodeInfo& Info, int32_t Page, int32_t KeyId) {
    // Slot i belongs to definition i; a definition without a slot on this page is no slot.
    for (int32_t i = 0; i < slotCount(Info, Page) && static_cast<size_t>(i) < Info.NetKeys.size(); ++i)
        if (Info.GetPageKeyId(Page, i) == KeyId) return i;
    return -1;
}

} // namespace irt
