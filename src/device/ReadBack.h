#pragma once
// What the bytes read from a remote mean for the code set: the read data split
// with every length checked, the model step to take, and the pages and keys
// applied to a code set. No Qt: the window's read road drives it.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "codedata/CodeSet.h"
#include "protocol/IrTypes.h"
#include "protocol/ProtocolLibrary.h"

namespace irt {

inline constexpr size_t IrReadBlockSize = 36;
inline constexpr size_t UsbReadHeaderSize = 16;

// The read bytes in named pieces. Spans point into the data given to the split.
struct TReadData {
    bool Usb = false;
    uint16_t ModelId = 0;
    bool ModelChecked = true;    // USB family: word 3 is the complement of word 0
    bool KeysUsable = false;     // the flags of the block allow reading the keys back
    bool BlockSumHolds = true;   // USB family: the info block's own sum
    bool HeaderSumHolds = true;  // USB family: the device header's own sum
    size_t MainLength = 0;       // USB family: the bytes of the area the info block opens
    std::vector<uint16_t> CodeIds; // per page slot
    std::vector<uint8_t> Kinds;
    std::vector<uint8_t> KeyCounts;
    std::string Text;            // brand and model text
    TIRWORDArry Pids;
    std::span<const uint8_t> Block; // IR: the 32-byte image header; USB: the 47-byte info block
    std::span<const uint8_t> KeyData; // empty when the key data were not read
    bool HasKeyData = false;
    // IR: the key data's end in the image (key data + 32); USB: the key data's length.
    uint16_t KeyLength = 0;
};

// Splits Data; false when any piece the layout names lies beyond the bytes (a
// short read), so that nothing of it is applied. KeyDataOffset 0: no key data.
bool SplitReadData(std::span<const uint8_t> Data, bool Usb, bool DoublePages, uint32_t KeyDataOffset,
                   TReadData& Out);

// What a read's own checks found damaged, in the order they are checked.
enum class TReadDamage {
    None,
    Header,    // USB: the device header's sum
    InfoBlock, // USB: the info block's seal, or a text or list that passes its area
    KeyData,   // the key data's sum
    KeyCounts, // USB: the pages of the key data hold other numbers of keys than the info block gives
};

// Checks everything a USB-family read carries about itself (sums, seal, where
// the text lies, the key records of each page against the info block's counts).
// The IR family's bytes come from verified exchanges: None.
TReadDamage CheckReadData(const TReadData& Read);

// The UI text that says what was found damaged and what to try.
int32_t ReadDamageText(TReadDamage Damage);

// Why a read of the remote ended without its bytes, one value per cause.
enum class TReadFailure {
    None,
    Silent,       // the remote never answered
    Gone,         // the remote went away (unplugged) and did not come back in time
    Stopped,      // the remote answered, then stopped answering
    Unsteady,     // its replies gave other bytes from one reading to the next
    OutOfPlace,   // replies kept coming out of their place (late, doubled), in every pass
    ShortKeyArea, // the device header gives key data shorter than a read takes ("%s": their length)
    TooLong,      // the areas reach past what a read takes back ("%s": the bytes they span)
};

// The UI text that says what happened and what to try.
int32_t ReadFailureText(TReadFailure Failure);

// The same for a write that ended before it wrote anything because the device
// header could not be taken; 0 for a cause a write never meets.
int32_t WriteFailureText(TReadFailure Failure);

// The model step of a read.
enum class TModelStep {
    KeepModel,     // identification off: the read model id is shown without loading it
    LoadById,      // exactly one model has the id
    AskByHand,     // no model known by that id: ask, Yes opens the model choice
    ChooseAmong,   // several models share the id: the selector filtered to it
};
TModelStep DecideModelStep(bool AutoIdentify, const TReadData& Read, int32_t ModelsWithId);

// Fills page Page from the factory code set with this code id; true when it did.
using TFactoryPageFill = std::function<bool(TCurrCodeInfo& Info, int32_t Page, uint16_t CodeId)>;

enum class TReadBackResult {
    Applied,       // pages, texts and (when read) keys applied
    KeysNotRead,   // texts applied; the key data were not read or not usable
    KeysRejected,  // the key data failed their check or did not parse: no key is applied, the
                   // pages keep what the read gives without them (factory pages, texts)
    Damaged,       // CheckReadData found damage: nothing is applied, the pages stay as they were
};

// The remote holds keys that only its key data bring back, and they were not
// read (a read that skips the key data): the pages come back without them.
bool KeysLeftUnread(const TReadData& Read);

// Clears the pages of Info and applies Read to them, once CheckReadData holds.
TReadBackResult ApplyReadBack(TCurrCodeInfo& Info, const TReadData& Read, const TFactoryPageFill& Factory,
                              TMyClientGsList& Library);

} // namespace irt
