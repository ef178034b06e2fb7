/*
 * Builds the rows of the protocol selector from the protocol library. Only entries of kinds 0 to 2
 * that are marked selectable are kept, in library order. A non-empty search text keeps the entries
 * whose PID, protocol name or entry name contains it, letter case ignored.
 */
#include "ui/editors/ProtocolChoice.h"

#include "protocol/DurationText.h"
#include "platform/AsciiCase.h"

namespace irt {

std::vector<TProtocolRow> ProtocolRows(const TMyClientGsList& Library, std::string_view Search) {
    // The key is trimmed and upper-cased once; each field is upper-cased when compared.
    const std::string key = ToUpperAscii(TrimBlanks(Search));
    std::vector<TProtocolRow> rows;
    for (size_t i = 0; i < Library.size(); ++i) {
        const TProtocolEntry& e = Library[i];
        if (e.Kind > 2 || e.Selectable.view() != "1") continue;
        const TProtocolRootRec* root = e.View->RootRec();
        if (!root) continue;
        const std::string entryName = TrimBlanks(e.Name.view());
        // The entry name is searched, not the root's chip name. Example: the key "NEC" keeps an
        // entry whose name or PID contains "nec" in any case.
        if (!key.empty() && ToUpperAscii(root->Name.view()).find(key) == std::string::npos &&
            ToUpperAscii(root->PID.view()).find(key) == std::string::npos &&
            ToUpperAscii(entryName).find(key) == std::string::npos)
            continue;
        // The chip column shows the entry's name for kinds 1 and 2, and the root's chip name for
        // kind 0.
        rows.push_back({int32_t(i), root->PID.str(), root->Name.str(), e.Kind != 0 ? entryName : root->ChipName.str()});
    }
    return rows;
}

} // namespace irt
