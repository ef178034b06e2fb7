#pragma once
// Placing a key list on a device page of a code set: by key id, by the alias
// table of the current model, by name, by standard key name, then first free slot.

#include <cstdint>
#include <string_view>

#include "codedata/CodeSet.h"
#include "codedata/KeyRecords.h"

namespace irt {

// UI text: the keys of a fill that the user's own keys kept out of their slots ("%s").
inline constexpr int32_t TxtKeysLeftOutByUser = 440;
// The same where every such slot holds a key only kept as the user's ("%s").
inline constexpr int32_t TxtKeysLeftOutByKept = 443;

// The standard placement: clearing step, then the key-id, alias, name,
// alias-name, standard-name and first-free passes.
void AssignKeysToPage(TCurrCodeInfo& Info, _TPX_Keys& Keys, int32_t Page);
// The same without the key-id pass (sorting by name).
void AssignKeysByName(TCurrCodeInfo& Info, _TPX_Keys& Keys, int32_t Page);
// Each key with a key id that is a slot index goes to that slot. Every placement
// marks the keys it placed (Assigned); a key left out beside the user's own is not.
void AssignKeysByIndex(TCurrCodeInfo& Info, _TPX_Keys& Keys, int32_t Page);
// Slot At's key id had a key of a fill that the user's own key there kept out.
void NoteKeyLeftOut(TCurrCodeInfo& Info, const TKeySlotRef& At);
// The sentence naming the keys left out beside the keys in LeftOut's slots:
// what is known of them, the user's own or only kept as such.
int32_t KeysLeftOutText(const TCurrCodeInfo& Info, const TKeySlotRefs& LeftOut);
// The slot holds a key no fill may write over: the user's own or the owner's.
bool SlotHeldAgainstFills(const TCurrCodeInfo& Info, int32_t Page, int32_t Slot);
// The one way a road writes a key into a slot: never over a key held against
// fills (the key is then left out and the slot named), a raw key's wave with
// the key. True when the key was stored.
bool PlaceKeyInSlot(TCurrCodeInfo& Info, int32_t Page, int32_t Slot, const _TPX_Key& Key);

int32_t FindKeyByAliasItem(const _TPX_Keys& Keys, int32_t ItemIndex);
int32_t FindSlotByName(const TCurrCodeInfo& Info, int32_t Page, std::string_view Name);
int32_t FindSlotByAlias(const TCurrCodeInfo& Info, int32_t Page, std::string_view Name);
int32_t FindSlotByStandardName(const TCurrCodeInfo& Info, int32_t Page, std::string_view Name);
int32_t FirstFreeSlot(const TCurrCodeInfo& Info, int32_t Page);
// First definition whose page key id is KeyId, free or not; -1 when none.
int32_t FindSlotByKeyId(const TCurrCodeInfo& Info, int32_t Page, int32_t KeyId);

} // namespace irt
