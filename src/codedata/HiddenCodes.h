#pragma once
// Codes from the owner database stay inside the program. The owner fill marks
// each key it places (its origin), and the mark goes with the key wherever it is
// copied or moved; every road that shows, writes, stores, sends or uploads a key
// asks the key. Such a key shows "****" in place of its code, and nothing of it
// reaches a file, an upload or another page in clear. A page holding one is a
// page of hidden codes: the roads that hand on a whole page refuse it.

#include <cstdint>
#include <string>

#include "codedata/CodeSet.h"

namespace irt {

// What shows in place of an owner code.
inline constexpr const char* HiddenCodeText = "****";

// UI text: why a command would hand on the hidden codes of the page shown.
inline constexpr int32_t TxtPageCodesHidden = 320;
// UI text: why the project, which holds every page, cannot be saved.
inline constexpr int32_t TxtProjectCodesHidden = 321;

// Some key of the page is an owner code.
bool PageCodesHidden(const TCurrCodeInfo& Info, int32_t Page);
// The slot holds an owner code.
bool SlotCodeHidden(const TCurrCodeInfo& Info, int32_t Page, int32_t Slot);
// Every key of the page becomes an owner code: a record that keeps only the
// page's mark (a history entry of an earlier build) brings its keys back this way.
void MarkPageOwnerCodes(TCurrCodeInfo& Info, int32_t Page);
// Some page below PageCount holds hidden codes.
bool AnyPageCodesHidden(const TCurrCodeInfo& Info);
// The key in Slot of SourcePage may go to DestPage: an owner code never leaves its page.
bool MayCopyKey(const TCurrCodeInfo& Info, int32_t SourcePage, int32_t SourceSlot, int32_t DestPage);
// Without the owner codes: what a road may hand on of a key list.
void DropOwnerCodes(_TPX_Keys& Keys);

// For the roads: true, after the message that says why, when the page's (or, for
// the project, any page's) codes are hidden and the road must stop.
bool RefuseHiddenPage(const TCurrCodeInfo& Info, int32_t Page);
bool RefuseHiddenProject(const TCurrCodeInfo& Info);

} // namespace irt
