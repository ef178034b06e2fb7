#pragma once
// Codes from the owner database stay inside the program. A page filled from it
// shows "****" in place of its codes, and nothing of it reaches a file, an
// upload or another page in clear: the one rule every road that writes or copies
// codes asks here. A page keeps the mark while any of its codes may still be an
// owner code, so a key learned or copied into it does not lift it; once every key
// is one the user typed, pasted or loaded from an own file, it is lifted.

#include <cstdint>
#include <string>

#include "codedata/CodeSet.h"

namespace irt {

// UI text: why a command would hand on the hidden codes of the page shown.
inline constexpr int32_t TxtPageCodesHidden = 320;
// UI text: why the project, which holds every page, cannot be saved.
inline constexpr int32_t TxtProjectCodesHidden = 321;

bool PageCodesHidden(const TCurrCodeInfo& Info, int32_t Page);
// The slot's code is hidden: its page is, and the user did not type it.
bool SlotCodeHidden(const TCurrCodeInfo& Info, int32_t Page, int32_t Slot);
// A hidden page all of whose keys the user has typed or pasted (or removed) holds
// no owner code any more: its mark is lifted. True when it was.
bool LiftHiddenWhenAllOwn(TCurrCodeInfo& Info, int32_t Page);
// Some page below PageCount holds hidden codes.
bool AnyPageCodesHidden(const TCurrCodeInfo& Info);
// A key of SourcePage may go to DestPage: never out of a hidden page onto another.
bool MayCopyKeyBetween(const TCurrCodeInfo& Info, int32_t SourcePage, int32_t DestPage);

// For the roads: true, after the message that says why, when the page's (or, for
// the project, any page's) codes are hidden and the road must stop.
bool RefuseHiddenPage(const TCurrCodeInfo& Info, int32_t Page);
bool RefuseHiddenProject(const TCurrCodeInfo& Info);

} // namespace irt
