#pragma once
// The key-id map editor's data: key ids shown with their standard names, typed
// map cells read back, and the maps edited on a copy that reaches the code set
// only when the editor closes with OK.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codedata/CodeSet.h"
#include "codedata/KeyNameSets.h"

namespace irt {

// UI text shown for a map cell that is not a whole number.
constexpr int32_t TxtKeyIdNotNumber = 123;

// "12[MUTE]" with the name set SetIndex gives key id 12; "" for -1. A map entry
// (signed 16 bits) is shown as the device reads it, unsigned.
std::string KeyIdText(int32_t KeyId, const TKN_KeyNames& Sets, int32_t SetIndex);

enum class TKeyIdCell : uint8_t { Empty, Value, Bad };
// A typed map cell: blank, a key id 0..65534 (65535 means none), or the shown
// form "12[...]"; anything else is Bad.
TKeyIdCell ParseKeyIdCell(std::string_view Text, int16_t& Value);

class TKeyIdMapEdit {
public:
    explicit TKeyIdMapEdit(const TCurrCodeInfo& Info);

    // Enabled definitions in definition order: one row each.
    std::vector<int32_t> Rows() const;
    // Definition Def as edited; nullptr outside the definitions.
    const TNetKeyInfo* Key(int32_t Def) const {
        return Def >= 0 && size_t(Def) < keys_.size() ? &keys_[size_t(Def)] : nullptr;
    }
    int16_t Entry(int32_t Def, int32_t Page, size_t Map) const;
    // A typed cell; Bad empties the entry (-1) as Empty does.
    TKeyIdCell SetCell(int32_t Def, int32_t Page, size_t Map, std::string_view Text);
    void SetEntry(int32_t Def, int32_t Page, size_t Map, int16_t Value);
    // The map the page uses (NoKeyIdMap: none).
    uint8_t PageMap(int32_t Page) const;
    // Ticking a map's box makes it the page's only map; unticking leaves none.
    void TickMap(int32_t Page, size_t Map, bool Ticked);
    // Ids some definition already has in Map on Page.
    bool IdUsed(int32_t Page, size_t Map, int32_t KeyId) const;

    void Apply(TCurrCodeInfo& Info) const;

private:
    bool valid(int32_t Def, int32_t Page, size_t Map) const;

    TNetKeyInfoItem keys_;
    TPerPage<uint8_t> pageMaps_;
};

} // namespace irt
