/*
 * Converts key ids to and from the text of map cells and keeps an editable copy of a code set's
 * key-id maps. TKeyIdMapEdit copies the net keys and per-page map choices at construction, checks
 * definition, page and map bounds on every read and write, and Apply copies the maps back to a
 * code set.
 */
#include "ui/editors/KeyIdCells.h"

#include "platform/IntText.h"
#include "protocol/DurationText.h"

namespace irt {

std::string KeyIdText(int32_t KeyId, const TKN_KeyNames& Sets, int32_t SetIndex) {
    if (KeyId == -1) return {};
    // Other negative ids are shown as their unsigned 16-bit value: an entry of -2 shows as 65534.
    if (KeyId < 0) KeyId = uint16_t(KeyId);
    std::string name;
    // The name stays empty when the set index or the key id is outside the sets, giving for
    // example "12[]".
    if (SetIndex >= 0 && size_t(SetIndex) < Sets.size() && size_t(KeyId) < Sets[size_t(SetIndex)].Names.size())
        name = Sets[size_t(SetIndex)].Names[size_t(KeyId)];
    return std::to_string(KeyId) + "[" + name + "]";
}

TKeyIdCell ParseKeyIdCell(std::string_view Text, int16_t& Value) {
    std::string t = TrimBlanks(Text);
    if (t.empty()) return TKeyIdCell::Empty;
    const size_t bracket = t.find('[');
    // A trailing bracketed name is dropped, so "12[MUTE]" leaves "12"; a bracket at the very start
    // is kept and makes the cell Bad.
    if (bracket != std::string::npos && bracket > 0 && t.back() == ']') t = TrimBlanks(t.substr(0, bracket));
    int32_t v = 0;
    // 65535 is refused because it would come back as -1, the empty entry; 65534 is stored as -2.
    // Value is written only for an accepted number.
    if (!TryStrToInt(t, v) || v < 0 || v > 65534) return TKeyIdCell::Bad;
    Value = int16_t(v);
    return TKeyIdCell::Value;
}

TKeyIdMapEdit::TKeyIdMapEdit(const TCurrCodeInfo& Info) : keys_(Info.NetKeys), pageMaps_(Info.PageKeyIdMap) {}

std::vector<int32_t> TKeyIdMapEdit::Rows() const {
    std::vector<int32_t> rows;
    for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i].Enabled) rows.push_back(int32_t(i));
    return rows;
}

bool TKeyIdMapEdit::valid(int32_t Def, int32_t Page, size_t Map) const {
    return Def >= 0 && size_t(Def) < keys_.size() && Page >= 0 && Page < MaxCodePages && Map < KeyIdMapCount;
}

int16_t TKeyIdMapEdit::Entry(int32_t Def, int32_t Page, size_t Map) const {
    // Outside the definitions, pages or maps this reads as -1, an empty cell.
    return valid(Def, Page, Map) ? keys_[size_t(Def)].KeyIdMaps[size_t(Page)][Map] : int16_t(-1);
}

TKeyIdCell TKeyIdMapEdit::SetCell(int32_t Def, int32_t Page, size_t Map, std::string_view Text) {
    int16_t v = -1;
    TKeyIdCell r = ParseKeyIdCell(Text, v);
    // Empty and Bad both clear the entry to -1.
    SetEntry(Def, Page, Map, r == TKeyIdCell::Value ? v : int16_t(-1));
    return r;
}

void TKeyIdMapEdit::SetEntry(int32_t Def, int32_t Page, size_t Map, int16_t Value) {
    if (valid(Def, Page, Map)) keys_[size_t(Def)].KeyIdMaps[size_t(Page)][Map] = Value;
}

uint8_t TKeyIdMapEdit::PageMap(int32_t Page) const {
    return Page >= 0 && Page < MaxCodePages ? pageMaps_[size_t(Page)] : NoKeyIdMap;
}

void TKeyIdMapEdit::TickMap(int32_t Page, size_t Map, bool Ticked) {
    if (Page < 0 || Page >= MaxCodePages || Map >= KeyIdMapCount) return;
    // A page holds a single map index, so ticking replaces any other and unticking leaves
    // NoKeyIdMap.
    pageMaps_[size_t(Page)] = Ticked ? uint8_t(Map) : NoKeyIdMap;
}

bool TKeyIdMapEdit::IdUsed(int32_t Page, size_t Map, int32_t KeyId) const {
    for (size_t i = 0; i < keys_.size(); ++i)
        if (Entry(int32_t(i), Page, Map) == KeyId) return true;
    return false;
}

void TKeyIdMapEdit::Apply(TCurrCodeInfo& Info) const {
    // Only the maps are copied, for definitions present in both lists; the other fields of Info's
    // keys stay as they are.
    for (size_t i = 0; i < keys_.size() && i < Info.NetKeys.size(); ++i) Info.NetKeys[i].KeyIdMaps = keys_[i].KeyIdMaps;
    Info.PageKeyIdMap = pageMaps_;
}

} // namespace irt
