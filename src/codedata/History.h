#pragma once
// The history of programmed code sets: after each successful programming the code
// set is kept as the newest of at most 10 entries of the history file of its device
// family ("data\History0.dat", "data\History1.dat"). Saving runs on a worker thread
// on its own copy of the code set; saves are serialised in the order they were
// started, and each file is rewritten atomically.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "codedata/CodeSet.h"
#include "platform/ByteIO.h"

namespace irt {

inline constexpr int32_t MaxHistoryEntries = 10;
inline constexpr size_t HistoryHeaderSize = 1428;
inline constexpr int32_t HistoryMagic = 0x158938;
inline constexpr size_t HistoryFlagPages = 6;
inline constexpr size_t HistoryTitleLength = 125;
// A history file larger than this is not read.
inline constexpr size_t MaxHistoryBytes = size_t(64) << 20;

using THistoryFlags = std::array<uint8_t, HistoryFlagPages>;
// UI text: the hidden pages (past the flags) whose keys an entry does not keep.
inline constexpr int32_t TxtHistoryHiddenKeysNotKept = 425;

// "data\History0.dat" for the IR family, "data\History1.dat" for the USB family.
std::string GetHistoryFileName(uint8_t UsbFamily);

// What ends each page's part of a title.
inline constexpr std::string_view HistoryPageEnd = " |";
// Each page's model, else its code text, else "NULL", each followed by " |"; cut to 125.
std::string MakeHistoryTitle(const TCurrCodeInfo& Info);

// One entry of a history file.
struct THistoryEntry {
    std::string Title;
    THistoryFlags Flags{};
    std::string Text; // device texts of the pages, as a project file holds them
};

// Entry Index of a history file's bytes. False when the header does not validate
// (stored size, magic, count) for that index or the entry lies beyond the bytes.
bool ReadHistoryEntryBytes(const Bytes& File, int32_t Index, THistoryEntry& Entry);
// The count of a file whose header validates; -1 otherwise.
int32_t HistoryEntryCount(const Bytes& File);
// A history file holding these entries, newest first (at most 10 are written).
Bytes WriteHistoryBytes(const std::vector<THistoryEntry>& Entries);

bool ReadHistoryEntry(const std::string& FileName, int32_t Index, THistoryEntry& Entry);

enum class THistorySaveResult : uint8_t {
    Saved,
    NotNeeded, // already the newest entry (HistoryIndex 0), or a page holds the test code
    Failed,    // the history file could not be written; the old one is kept
};

// Stores the code set as entry 0 of its family's history; older entries follow, the
// eleventh is dropped. Entries that cannot be read from the old file are kept empty;
// an old file whose header does not validate counts as an empty history.
THistorySaveResult SaveToHistory(const TCurrCodeInfo& Info);

// The hidden pages past the flags, whose keys an entry of the code set leaves out.
std::vector<int32_t> HistoryHiddenPagesNotKept(const TCurrCodeInfo& Info);
// What to say about such pages (their names in TxtHistoryHiddenKeysNotKept); empty for none.
std::string HistoryHiddenNotKeptText(const TCurrCodeInfo& Info, const std::vector<int32_t>& Pages);

// Told the outcome of a background save, on the worker thread: the user interface
// hands it on to its own thread by a queued call.
using THistorySavedNotify = std::function<void(THistorySaveResult Result)>;
// Starts a save on a copy of the code set.
void StartHistorySave(const TCurrCodeInfo& Info, THistorySavedNotify Notify);
// Waits until every save started so far has ended (at exit, and in tests).
void WaitForHistorySaves();
// Waits at most Limit for the running saves and joins every finished one; true
// when none is left running (the window's close).
bool WaitForHistorySaves(std::chrono::milliseconds Limit);
// What the main window does with the outcome: only a stored code set counts as saved
// (HistoryIndex 0). True when the History menu is to be rebuilt.
bool ApplyHistorySaved(TCurrCodeInfo& Info, THistorySaveResult Result);

// Loads entry Index of the history of the code set's family into all pages, then
// sets CodeHidden of pages 0..5 whose flag is 1. False when there is no such entry.
// HiddenKeysNotKept, when given, receives the pages whose hidden codes the entry
// did not keep.
bool LoadHistoryEntry(TCurrCodeInfo& Info, int32_t Index, std::vector<int32_t>* HiddenKeysNotKept = nullptr);
bool LoadHistoryEntry(int32_t Index);

// The entries store no model id: always 0, which keeps the current model.
int32_t ReadHistoryEntryModelId(int32_t Index, bool UsbFamily);

// The History menu as data: one item per entry, or a single disabled "None".
struct THistoryMenuItem {
    std::string Caption;
    int32_t Tag = -1;
    bool Enabled = true;
    bool operator==(const THistoryMenuItem&) const = default;
};
std::vector<THistoryMenuItem> FillHistoryMenu(bool UsbFamily);
// The title as shown (ShownHistoryTitle): alone and disabled for a number below 0;
// else the number, a space and the title, or the number alone for an empty title.
THistoryMenuItem AddHistoryMenuItem(std::string_view Title, int32_t Number);
// A stored title with each page's "NULL" shown as an empty text.
std::string ShownHistoryTitle(std::string_view Title);

} // namespace irt
