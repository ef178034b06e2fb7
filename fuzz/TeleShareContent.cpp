// The owner database's content from outside: a content that parses is rebuilt
// from its items and parses to the same items.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "online/ShareFileCtrl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    irt::Bytes content(Data, Data + Size);
    irt::TTeleShareContent parsed;
    // Content the parser refuses ends the run; only parsed content is rebuilt.
    if (!irt::ParseTeleShareContent(content, parsed)) return 0;
    std::vector<irt::TShareFileCtrlEntry> entries;
    for (size_t i = 0; i < parsed.Items.size(); ++i) {
        // Each item's payload is sliced from the original content, starting at its recorded offset
        // and running PayloadLength bytes, so the rebuild carries the same payload bytes.
        size_t at = parsed.PayloadOffsets[i];
        entries.push_back({parsed.Items[i], irt::Bytes(content.begin() + ptrdiff_t(at),
                                                       content.begin() + ptrdiff_t(at + parsed.Items[i].PayloadLength))});
    }
    irt::TTeleShareContent again;
    // A BrowseFlag of 'X' is passed as true, and any other flag as false.
    if (!irt::ParseTeleShareContent(irt::BuildTeleShareContent(parsed.OwnerName, parsed.BrowseFlag == 'X', entries),
                                    again))
        std::abort();
    // Only the item count, the owner name, and each item's ShareId and Model are compared; other
    // fields may differ without an abort.
    if (again.Items.size() != parsed.Items.size() || again.OwnerName != parsed.OwnerName) std::abort();
    for (size_t i = 0; i < again.Items.size(); ++i)
        if (again.Items[i].ShareId != parsed.Items[i].ShareId || !(again.Items[i].Model == parsed.Items[i].Model))
            std::abort();
    return 0;
}
