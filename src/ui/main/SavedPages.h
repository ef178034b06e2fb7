#pragma once
// What each page's codes were when a save last kept them: the project file keeps
// every page, a device file, an upload and My Database the one page, each less
// than all of it. An edited page whose codes are still what a save kept has
// nothing to lose, so the question before its codes go asks only about the rest.

#include <array>
#include <cstdint>

#include "codedata/CodeSet.h"

namespace irt {

// What a save keeps of a page.
enum class TPageKeeping {
    Whole,      // a project file: keys, raw waves, macro switches and delays
    DeviceText, // a device file or an upload: keys and raw waves
    MyDatabase, // a record: protocol keys with names of at most 12 characters
};

// Page of A and of B holds the same slots (key, code, name, macro switch and
// delay) and raw waves.
bool SamePage(const TCurrCodeInfo& A, const TCurrCodeInfo& B, int32_t Page);

class TSavedPages {
public:
    // A save kept the page as it now is, as far as Keeping keeps it.
    void Saved(const TCurrCodeInfo& Info, int32_t Page, TPageKeeping Keeping = TPageKeeping::Whole);
    // A project file keeps every page: written, or just opened.
    void SavedAll(const TCurrCodeInfo& Info);
    // Another model: no save holds its pages.
    void Forget();
    // An edited page (edited or learned codes) that holds what no save kept.
    bool Unsaved(const TCurrCodeInfo& Info, int32_t Page) const;
    bool AnyUnsaved(const TCurrCodeInfo& Info) const;

private:
    struct TKept {
        bool Known = false;
        TSrcKeyInfoItems Slots;
        TIR_RawWaves Waves;
    };
    // Each kind of save replaces only what the last save of its kind kept: a
    // smaller save after a project file does not undo what the file holds.
    static constexpr size_t KeepingKinds = 3;
    std::array<std::array<TKept, KeepingKinds>, MaxCodePages> pages_{};
};

} // namespace irt
