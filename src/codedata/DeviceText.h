#pragma once
// The device text: the exchange format for the codes of one device page (name=value
// lines ended by CR LF), its writer and its readers; and the project text, the
// device texts of all pages of a code set one after the other, which the history
// stores as well.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codedata/CodeSet.h"
#include "codedata/KeyRecords.h"
#include "protocol/IrTypes.h"

namespace irt {

// The line that ends each device text of a project or history entry.
inline constexpr std::string_view DeviceTextEndLine = "********device file end********";
// At most this many keys are read from one device text.
inline constexpr size_t MaxDeviceTextKeys = 255;
// A device or project file larger than this is not read.
inline constexpr size_t MaxDeviceFileBytes = size_t(16) << 20;
// A raw key line with more durations than this is malformed.
inline constexpr size_t MaxRawKeyDurations = 10240;

// Results of LoadDeviceText and LoadDeviceFile.
enum : int32_t {
    DeviceTextOk = 0,
    DeviceTextNoKeys = 1,     // no key could be read; the page is not changed
    DeviceTextUnreadable = 2, // the file cannot be read; the page is not changed
    DeviceTextNoSlot = 3,     // keys were read but none fits a slot of the page; the page is not changed
    DeviceTextTooManyParams = 236, // a key names a protocol of more than 8 user parameters
};

// Appends one device text to Out. Raw keys without durations get no line but are
// counted in "Button's counts". A key whose line name (key id and name, letter
// case ignored) equals an earlier key's replaces that line's value in place; the
// result is the number of keys that were lost that way (0 when every key has its line).
// MacroKeys, when given, is a project's macro keys line (switches and delays). A
// key with a Slot is written among the header lines, named by that slot.
int32_t WriteDeviceText(std::string& Out, const _TPX_Keys& Keys, std::string_view DeviceType,
                        std::string_view Model, std::string_view Brand, std::string_view MacroKeys = {});

// WriteDeviceText into a file of that name, rewritten atomically. False when it
// cannot be written. LostKeys, when given, receives WriteDeviceText's result.
bool SaveDeviceFile(const _TPX_Keys& Keys, const std::string& FileName, std::string_view DeviceType,
                    std::string_view Model, std::string_view Brand, int32_t* LostKeys = nullptr);

// The device text of one page (0 .. MaxCodePages-1) with all of its assigned
// slots; a slot whose key id an earlier slot has (a second key set sharing the
// first set's ids) goes among the header lines, named by its place, as in a
// project text. LostKeys as for WriteDeviceText.
std::string WritePageDeviceText(const TCurrCodeInfo& Info, int32_t Page, int32_t* LostKeys = nullptr);

// Splits a text into lines at CR LF, LF or CR, as a list of lines reads a file.
TStrArray SplitTextLines(std::string_view Text);

// Reads the keys of one device text and places them on the page (see the result
// codes above). A key whose raw value is malformed is dropped, not the load.
int32_t LoadDeviceText(TCurrCodeInfo& Info, const TStrArray& Lines, int32_t Page);
int32_t LoadDeviceText(const TStrArray& Lines, int32_t Page);
int32_t LoadDeviceFile(TCurrCodeInfo& Info, const std::string& FileName, int32_t Page);
int32_t LoadDeviceFile(const std::string& FileName, int32_t Page);

// The protocol keys of a device text (raw keys and keys of protocols with more than
// 8 user parameters are skipped): the key lines, then the keys that lines name by
// their slot (Slot set), a second key set's. True when at least one key was read.
bool ReadDeviceTextKeys(std::string_view Text, _TPX_Keys& Keys);

// The value of a raw key line into Key's protocol and parameters (when the library
// recognises the signal) or its raw wave; name and id untouched. False, Key
// untouched, when the value is malformed.
bool ParseRawKeyText(std::string_view Value, _TPX_Key& Key);

// A project text leaves the page's keys out: its codes are hidden, it lies at or
// past KeepHiddenBelow, and it has keys.
bool ProjectLeavesKeysOut(const TCurrCodeInfo& Info, int32_t Page, int32_t KeepHiddenBelow);
// The project text: the device text of every page 0 .. PageCount-1 with all of its
// assigned slots, the first page's header also carrying the macro keys' switches and
// delays. A slot whose key id an earlier slot has (a second key set sharing the
// first set's ids) goes among the page's header lines, named by its place, where
// readers that do not know such lines pass over it. A page of hidden codes gives
// its texts without keys, and a header line that says so, unless it lies below
// KeepHiddenBelow (the history, which marks those pages hidden and keeps which of
// their keys are the owner's). Header lines also say which keys are the user's
// own. LostKeys, when
// given, receives the keys lost to duplicate lines.
std::string WriteCodeSetText(const TCurrCodeInfo& Info, int32_t* LostKeys = nullptr, int32_t KeepHiddenBelow = 0);
// Loads a project text or history entry into all pages; HistoryIndex := -1. A
// page whose text gives no key keeps the text's device type, brand and model.
// A page that takes keys from its text holds no owner code any more: not hidden.
// HiddenKeysNotKept, when given, receives the pages whose text says it left their
// hidden codes out. Each page's text says which of its keys are the user's own
// and, in the history, which the owner's: only where OwnerKeysMarked is given
// (the history) are those marked, and it receives the pages whose text said so.
void LoadCodeSetText(TCurrCodeInfo& Info, std::string_view Text, std::vector<int32_t>* HiddenKeysNotKept = nullptr,
                     std::vector<int32_t>* OwnerKeysMarked = nullptr);
void LoadCodeSetText(std::string_view Text);

// Project files (".irp"). Saving is atomic; false when it fails. Loading gives
// false, the code set untouched, when the file cannot be read.
bool SaveProjectFile(const TCurrCodeInfo& Info, const std::string& FileName, int32_t* LostKeys = nullptr);
bool LoadProjectFile(TCurrCodeInfo& Info, const std::string& FileName);

} // namespace irt
