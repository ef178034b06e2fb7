#pragma once
// Building the memory image that programming sends: linked keys copied, the
// second key set merged around the IR-family build, the USB size limit held.
// No Qt: the window's program roads (USB, audio, batch) share it.

#include <cstdint>
#include <string>

#include "codedata/CodeSet.h"
#include "protocol/IrTypes.h"
#include "protocol/ProtocolLibrary.h"

namespace irt {

// A page counts as coded when one of its own keys is assigned (the one rule of
// the code set, so a key of library index 0 counts).
bool IsPageCoded(const TCurrCodeInfo& Info, int32_t Page);
// Each linked key takes page 0's code of the key it names, on every coded page
// (its own page's code where page 0 hides its codes and that page does not); on
// pages without code it loses its protocol key (a learned wave stays).
void ApplyLinkedKeys(TCurrCodeInfo& Info);
void MergeSecondKeySet(TCurrCodeInfo& Info);
void ClearSecondKeySet(TCurrCodeInfo& Info);

struct TProgramBuild {
    int32_t MessageNumber = 0; // 0: built; else the numbered text to show
    std::string Reason;        // the builder's own words after it
    TKeySlotRefs LeftOut;      // built without these assigned keys: the caller must say so
    bool ok() const { return MessageNumber == 0; }
};
inline constexpr int32_t TxtNoKeysToProgram = 14;
inline constexpr int32_t TxtImageTooLarge = 16;
inline constexpr int32_t TxtBuildFailed = 101;
// Asks whether to program without the keys its "%s" names.
inline constexpr int32_t TxtKeysLeftOut = 322;
// Names (its "%s") the macro keys that have steps but are switched off.
inline constexpr int32_t TxtMacrosSwitchedOff = 370;
// The question after it when no other key is left out.
inline constexpr int32_t TxtProgramOtherKeys = 371;

// Builds Info.Image for its family from Library. On failure the caller shows
// the message and sends nothing.
TProgramBuild BuildProgramImage(TCurrCodeInfo& Info, const TMyClientGsList& Library);
// The macro keys (page 0, definition slot) whose steps hold a code but whose
// switch is off: the USB-family image leaves them out.
TKeySlotRefs SwitchedOffMacros(const TCurrCodeInfo& Info);
// "page: key" for each of Keys, comma-separated, as the table names them.
std::string KeySlotNames(const TCurrCodeInfo& Info, const TKeySlotRefs& Keys);

} // namespace irt
