/*
 * Keeps a per-USB-family file of up to MaxHistoryEntries saved code sets, newest first: a fixed
 * header with count, magic, total size, and per-entry offset, title, size and hidden-page flags,
 * followed by each entry's project text. A save writes the current set as entry 0, copies the old
 * entries after it up to the cap, and replaces the file atomically under fileLock. Background
 * saves each run on their own thread but take ticketed turns, so they finish in start order, and
 * the pending list lets callers wait for them. Loading an entry reapplies its text and, for
 * flagged pages, the owner marks.
 */
#include "codedata/History.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "codedata/DeviceText.h"
#include "codedata/HiddenCodes.h"
#include "codedata/UiTexts.h"
#include "platform/AppPaths.h"
#include "codedata/CodeNumbers.h"
#include "platform/AsciiCase.h"
#include "platform/AtomicFile.h"
#include "platform/ShortString.h"

namespace irt {

namespace {

constexpr std::string_view Signature = "tarnwillow";

struct THistoryHeader {
    int32_t Count = 0;
    int32_t Magic = 0;
    int32_t Size = 0;
    std::array<int32_t, MaxHistoryEntries> Offsets{};
    std::array<std::string, MaxHistoryEntries> Titles{};
    std::array<int32_t, MaxHistoryEntries> Sizes{};
    std::array<THistoryFlags, MaxHistoryEntries> Flags{};
};

// False when the bytes are too short for a header or the title of an entry in use
// has a length byte past its field. Titles of unused entries are not looked at.
bool readHeader(const Bytes& File, THistoryHeader& H) {
    ByteReader r(File);
    // skip(16) passes over the signature field that WriteHistoryBytes writes; each read is chained
    // with &&, so the first one that runs out of bytes leaves ok false.
    bool ok = r.skip(16) && r.i32(H.Count) && r.i32(H.Magic) && r.i32(H.Size);
    for (auto& o : H.Offsets) ok = ok && r.i32(o);
    for (int32_t i = 0; i < MaxHistoryEntries; ++i)
        ok = ok && (i < H.Count ? r.shortString(H.Titles[size_t(i)], HistoryTitleLength)
                                : r.skip(HistoryTitleLength + 1));
    for (auto& s : H.Sizes) ok = ok && r.i32(s);
    for (auto& f : H.Flags) ok = ok && r.bytes(f.data(), f.size());
    return ok;
}

bool headerValid(const Bytes& File, THistoryHeader& H) {
    // Size must equal the file's length exactly, so a truncated or extended file is rejected as a
    // whole rather than read in part.
    return readHeader(File, H) && H.Size >= 0 && size_t(H.Size) == File.size() &&
           H.Magic == HistoryMagic && H.Count >= 0 && H.Count <= MaxHistoryEntries;
}

bool readFile(const std::string& Path, Bytes& File) { return ReadWholeFile(Path, File, MaxHistoryBytes); }

std::string readPath(uint8_t UsbFamily) { return ResolveUserReadPath(GetHistoryFileName(UsbFamily)); }

bool isTestSet(const TCurrCodeInfo& Info) {
    // A set with any page whose code text is TEST, in any letter case, is never recorded.
    for (int32_t p = 0; p < Info.PageCount && p < MaxCodePages; ++p)
        if (EqualsNoCaseAscii(Info.CodeText[p].view(), "TEST")) return true;
    return false;
}

// One save of the history files at a time, also outside the worker threads.
std::mutex fileLock;

// Background saves take turns in the order they were started.
std::mutex turnLock;
std::condition_variable turnChanged;
uint64_t nextTicket = 0;
uint64_t servingTicket = 0;

struct TPendingSave {
    std::thread Thread;
    // The worker shares this flag and sets it as its last step, so the flag outlives a detached
    // thread and tells the list when the thread has nothing left to do but exit.
    std::shared_ptr<std::atomic<bool>> Done;
    TPendingSave(std::thread T, std::shared_ptr<std::atomic<bool>> D) : Thread(std::move(T)), Done(std::move(D)) {}
    TPendingSave(TPendingSave&&) = default;
    TPendingSave& operator=(TPendingSave&&) = default;
    // At exit the list goes away with whatever it holds: a finished save is joined,
    // one still writing is let go (its file is replaced atomically or not at all).
    ~TPendingSave() {
        if (!Thread.joinable()) return;
        if (*Done) Thread.join();
        else Thread.detach();
    }
};
std::mutex pendingLock;
std::list<TPendingSave> pending;

THistorySaveResult runSave(const TCurrCodeInfo& Copy) {
    try {
        return SaveToHistory(Copy);
    } catch (...) {
        return THistorySaveResult::Failed;
    }
}

void reapFinished() {
    for (auto it = pending.begin(); it != pending.end();) {
        if (*it->Done) {
            // Only threads whose Done is set are joined here, and callers hold pendingLock.
            it->Thread.join();
            it = pending.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace

std::string GetHistoryFileName(uint8_t UsbFamily) { return UsbFamily ? "data\\History1.dat" : "data\\History0.dat"; }

std::string MakeHistoryTitle(const TCurrCodeInfo& Info) {
    std::string title;
    for (int32_t p = 0; p < Info.PageCount && p < MaxCodePages; ++p) {
        if (!Info.Model[p].empty())
            title += Info.Model[p].str();
        else if (!Info.CodeText[p].empty())
            title += Info.CodeText[p].str();
        else
            title += "NULL";
        title += HistoryPageEnd;
    }
    // Each page gives its model, else its code text, else NULL, followed by HistoryPageEnd, so
    // ShownHistoryTitle can split the title again; Cp936Prefix then cuts the result to the title
    // field.
    return std::string(Cp936Prefix(title, HistoryTitleLength));
}

int32_t HistoryEntryCount(const Bytes& File) {
    THistoryHeader h;
    return headerValid(File, h) ? h.Count : -1;
}

bool ReadHistoryEntryBytes(const Bytes& File, int32_t Index, THistoryEntry& Entry) {
    THistoryHeader h;
    if (Index < 0 || !headerValid(File, h) || h.Count < Index + 1) return false;
    const int64_t offset = h.Offsets[size_t(Index)], size = h.Sizes[size_t(Index)];
    // Offset and size are widened to 64 bits, so offset + size cannot overflow before it is
    // checked against the file length.
    if (offset < 0 || size < 0 || offset + size > int64_t(File.size())) return false;
    Entry.Title = h.Titles[size_t(Index)];
    Entry.Flags = h.Flags[size_t(Index)];
    Entry.Text.assign(reinterpret_cast<const char*>(File.data()) + offset, size_t(size));
    return true;
}

Bytes WriteHistoryBytes(const std::vector<THistoryEntry>& Entries) {
    const size_t count = std::min(Entries.size(), size_t(MaxHistoryEntries));
    std::vector<int32_t> offsets(MaxHistoryEntries, 0), sizes(MaxHistoryEntries, 0);
    // Example: two entries of 100 and 50 bytes get offsets HistoryHeaderSize and
    // HistoryHeaderSize+100, and the Size field becomes HistoryHeaderSize+150, which headerValid
    // later compares with the file length.
    int64_t at = int64_t(HistoryHeaderSize);
    for (size_t i = 0; i < count; ++i) {
        offsets[i] = int32_t(at);
        sizes[i] = int32_t(Entries[i].Text.size());
        at += int64_t(Entries[i].Text.size());
    }
    ByteWriter w;
    w.shortString(Signature, 15);
    w.i32(int32_t(count));
    w.i32(HistoryMagic);
    w.i32(int32_t(at));
    for (int32_t o : offsets) w.i32(o);
    // All MaxHistoryEntries slots are written, so the header has a fixed size; unused slots get an
    // empty title, offset and size 0, and zero flags.
    for (size_t i = 0; i < size_t(MaxHistoryEntries); ++i) w.shortString(i < count ? Entries[i].Title : "", HistoryTitleLength);
    for (int32_t s : sizes) w.i32(s);
    for (size_t i = 0; i < size_t(MaxHistoryEntries); ++i) {
        THistoryFlags f{};
        if (i < count) f = Entries[i].Flags;
        w.bytes(f.data(), f.size());
    }
    for (size_t i = 0; i < count; ++i) w.bytes(Entries[i].Text.data(), Entries[i].Text.size());
    return w.take();
}

bool ReadHistoryEntry(const std::string& FileName, int32_t Index, THistoryEntry& Entry) {
    Bytes file;
    return readFile(FileName, file) && ReadHistoryEntryBytes(file, Index, Entry);
}

THistorySaveResult SaveToHistory(const TCurrCodeInfo& Info) {
    // HistoryIndex 0 is what ApplyHistorySaved sets after a save, so a set that was just saved is
    // not written again until something else sets the index, as LoadCodeSetText does with -1.
    if (Info.HistoryIndex == 0 || isTestSet(Info)) return THistorySaveResult::NotNeeded;
    std::lock_guard lock(fileLock);
    std::vector<THistoryEntry> entries(1);
    THistoryEntry& newest = entries[0];
    newest.Title = MakeHistoryTitle(Info);
    for (size_t p = 0; p < HistoryFlagPages; ++p) newest.Flags[p] = PageCodesHidden(Info, int32_t(p)) ? 1 : 0;
    // The history is the program's own record of what went into the remote: a
    // hidden page keeps its keys here, marked hidden by its flag, so that it can be
    // programmed again. Pages past the flags have no mark and keep none.
    newest.Text = WriteCodeSetText(Info, nullptr, int32_t(HistoryFlagPages));

    Bytes old;
    const std::string oldPath = readPath(Info.UsbFamily);
    // An old file that is missing or unreadable, or that has a bad header, gives -1, and the new
    // file then holds the new entry alone.
    const int32_t oldCount = IsRegularFile(oldPath) && readFile(oldPath, old) ? HistoryEntryCount(old) : -1;
    // The new entry takes place 0, so at most MaxHistoryEntries-1 old entries follow it and the
    // oldest ones drop off.
    for (int32_t j = 0; j < oldCount && entries.size() < size_t(MaxHistoryEntries); ++j) {
        THistoryEntry e;
        if (!ReadHistoryEntryBytes(old, j, e)) e = {}; // kept in its place, empty
        entries.push_back(std::move(e));
    }
    const std::string path = ResolveUserWritePath(GetHistoryFileName(Info.UsbFamily));
    if (path.empty() || !WriteFileAtomic(path, WriteHistoryBytes(entries))) return THistorySaveResult::Failed;
    return THistorySaveResult::Saved;
}

void StartHistorySave(const TCurrCodeInfo& Info, THistorySavedNotify Notify) {
    uint64_t ticket = 0;
    {
        std::lock_guard lock(turnLock);
        ticket = nextTicket++;
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([copy = Info, notify = std::move(Notify), ticket, done]() {
        {
            std::unique_lock lock(turnLock);
            // Example: three saves started in a row take tickets 0, 1 and 2; the third waits here
            // until servingTicket reaches 2, that is, until the first two have finished.
            turnChanged.wait(lock, [&] { return servingTicket == ticket; });
        }
        const THistorySaveResult result = runSave(copy);
        {
            std::lock_guard lock(turnLock);
            ++servingTicket;
        }
        turnChanged.notify_all();
        // The callback runs on the worker thread after the turn is handed on, so a slow callback
        // does not hold up the next save.
        if (notify) notify(result);
        *done = true;
    });
    std::lock_guard lock(pendingLock);
    reapFinished();
    // Finished threads are reaped at each start, so the list keeps only saves that were still
    // running.
    pending.emplace_back(std::move(worker), std::move(done));
}

void WaitForHistorySaves() {
    std::list<TPendingSave> all;
    {
        std::lock_guard lock(pendingLock);
        // The list is taken out under the lock and joined outside it; saves started after the swap
        // go into the emptied list and are not waited for.
        all.swap(pending);
    }
    for (auto& p : all) p.Thread.join();
}

bool WaitForHistorySaves(std::chrono::milliseconds Limit) {
    const auto deadline = std::chrono::steady_clock::now() + Limit;
    for (;;) {
        {
            std::lock_guard lock(pendingLock);
            reapFinished();
            if (pending.empty()) return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // Polls every 5 ms; the result is true once every pending save has finished, and false at
        // the deadline.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool ApplyHistorySaved(TCurrCodeInfo& Info, THistorySaveResult Result) {
    // Only a completed save makes the set the newest entry; Failed and NotNeeded leave
    // HistoryIndex as it is.
    if (Result == THistorySaveResult::Saved) Info.HistoryIndex = 0;
    return true;
}

std::vector<int32_t> HistoryHiddenPagesNotKept(const TCurrCodeInfo& Info) {
    std::vector<int32_t> pages;
    for (int32_t p = 0; p < Info.PageCount && p < MaxCodePages; ++p)
        if (ProjectLeavesKeysOut(Info, p, int32_t(HistoryFlagPages))) pages.push_back(p);
    return pages;
}

std::string HistoryHiddenNotKeptText(const TCurrCodeInfo& Info, const std::vector<int32_t>& Pages) {
    std::string names;
    for (int32_t p : Pages) {
        if (p < 0 || p >= MaxCodePages) continue;
        if (!names.empty()) names += ", ";
        names += Info.PageNames[size_t(p)].str();
    }
    // Empty when no page in range is given, so callers can tell there is nothing to report.
    return names.empty() ? std::string() : GetLangText(TxtHistoryHiddenKeysNotKept, names);
}

bool LoadHistoryEntry(TCurrCodeInfo& Info, int32_t Index, std::vector<int32_t>* HiddenKeysNotKept) {
    THistoryEntry entry;
    if (!ReadHistoryEntry(readPath(Info.UsbFamily), Index, entry)) return false;
    std::vector<int32_t> marked;
    LoadCodeSetText(Info, entry.Text, HiddenKeysNotKept, &marked);
    // A page whose text says which keys are the owner's has them marked; an
    // earlier build's entry keeps only the page's flag: every key of it.
    for (size_t p = 0; p < HistoryFlagPages && p < Info.PageCount; ++p)
        if (entry.Flags[p] == 1 && std::find(marked.begin(), marked.end(), int32_t(p)) == marked.end())
            MarkPageOwnerCodes(Info, int32_t(p));
    return true;
}

bool LoadHistoryEntry(int32_t Index) { return LoadHistoryEntry(CurrCodeInfo, Index); }

int32_t ReadHistoryEntryModelId(int32_t, bool) { return 0; }

std::string ShownHistoryTitle(std::string_view Title) {
    std::string shown;
    // The loop runs while at <= size, so an empty title, and the empty piece after a trailing
    // HistoryPageEnd, still pass through ShownCodeText. Example: A, end, B, end gives shown A,
    // end, shown B, end, and then the shown empty piece.
    for (size_t at = 0; at <= Title.size();) {
        size_t end = Title.find(HistoryPageEnd, at);
        if (end == std::string_view::npos) end = Title.size();
        shown += ShownCodeText(Title.substr(at, end - at));
        if (end == Title.size()) break;
        shown += HistoryPageEnd;
        at = end + HistoryPageEnd.size();
    }
    return shown;
}

THistoryMenuItem AddHistoryMenuItem(std::string_view Title, int32_t Number) {
    const std::string shown = ShownHistoryTitle(Title);
    // A negative number is the placeholder item and is disabled; otherwise the number leads the
    // text, as in "3 TV" for entry 3 titled TV.
    if (Number < 0) return {shown, Number, false};
    return {shown.empty() ? std::to_string(Number) : std::to_string(Number) + " " + shown, Number, true};
}

std::vector<THistoryMenuItem> FillHistoryMenu(bool UsbFamily) {
    std::vector<THistoryMenuItem> items;
    Bytes file;
    THistoryHeader h;
    const std::string path = readPath(UsbFamily ? 1 : 0);
    if (IsRegularFile(path) && readFile(path, file) && headerValid(file, h))
        for (int32_t i = 0; i < h.Count; ++i) items.push_back(AddHistoryMenuItem(h.Titles[size_t(i)], i));
    // A missing, unreadable or empty history still gives one disabled None item with number -1.
    if (items.empty()) items.push_back({"None", -1, false});
    return items;
}

} // namespace irt
