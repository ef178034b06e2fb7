#pragma once
// The current code set: one remote model with up to 10 device pages, each with
// its code identity, one key slot per key definition of the model, learned raw
// waves, and the memory image built for the remote or read from it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codedata/KeyRecords.h"
#include "platform/ShortString.h"
#include "protocol/IrTypes.h"

namespace irt {

struct TMyModelRecord;

constexpr int32_t MaxCodePages = 10;
constexpr size_t KeyIdMapCount = 8;
constexpr uint8_t NoKeyIdMap = 255;
constexpr uint8_t MacroKeyType = 254;
// A key with a code of its own; any other type but the macro type names the key
// code of the key whose code it takes.
constexpr uint8_t OwnKeyType = 255;
constexpr uint8_t SecondSetCodeShift = 56;
constexpr uint16_t DefaultMacroDelay = 500;
// A macro's steps sit in its definition's slot of the first six pages.
constexpr int32_t MacroStepPages = 6;

template <typename T>
using TPerPage = std::array<T, MaxCodePages>;

using TKeyIdMapTable = std::array<std::array<int16_t, KeyIdMapCount>, MaxCodePages>;

// One key definition of the model.
struct TNetKeyInfo {
    uint8_t KeyCode = 0;
    uint16_t DefaultKeyId = 0; // the model key index minus 1
    ShortString<17> KeyName;
    bool Enabled = true;
    uint8_t KeyType = 0; // 254: macro key
    bool SecondSet = false;
    TKeyIdMapTable KeyIdMaps = EmptyKeyIdMaps(); // (page, map); -1: none

    static TKeyIdMapTable EmptyKeyIdMaps() {
        TKeyIdMapTable t;
        for (auto& page : t) page.fill(-1);
        return t;
    }
};
using TNetKeyInfoItem = std::vector<TNetKeyInfo>;

// One key slot of a page.
struct TSrcKeyInfo {
    ShortString<32> KeyName;
    int32_t ProtocolIndex = -1;
    ShortString<8> PID;
    ShortString<32> ProtocolName;
    TKeyParams Params{};
    uint16_t MacroDelay = DefaultMacroDelay;
    bool IsMacro = false;
    // Whose the key is. The owner's: its code never shows and never leaves the
    // program. The user's: a refill keeps a macro slot only for such a key, and
    // no fill writes over it. Every copy and move of the key carries it; any
    // other filling of the slot, and emptying it, sets it anew.
    TKeyOrigin Origin = TKeyOrigin::Fill;
    bool IsOwner() const { return Origin == TKeyOrigin::Owner; }
    bool IsUsers() const { return Origin == TKeyOrigin::User || Origin == TKeyOrigin::Kept; }
};
using TSrcKeyInfoItems = std::vector<TSrcKeyInfo>;

void CopyRawWave(const TIR_RawWave& Source, TIR_RawWave& Dest);

struct TCurrCodeInfo {
    int32_t ModelId = 0;
    uint8_t PageKeyCount = 0;
    uint8_t ModelKeyCount = 0;
    uint8_t EnabledKeyCount = 0;
    TPerPage<int32_t> SourceIndex{};
    TPerPage<int16_t> CodeId{};
    TPerPage<ShortString<16>> Brand{};
    TPerPage<ShortString<16>> Model{};
    TPerPage<ShortString<8>> DeviceType{};
    TPerPage<ShortString<8>> CodeText{};
    TPerPage<uint8_t> Source{}; // 0 factory, 1 user database, 2 edited or learned, 3 file/history/owner
    int32_t ImageLength = 0;
    uint8_t PageCount = 0;
    TPerPage<ShortString<16>> PageNames{};
    uint8_t KeySetOffset = 0;
    TNetKeyInfoItem NetKeys;
    TPerPage<TSrcKeyInfoItems> KeySlots{};
    TPerPage<TIR_RawWaves> RawWaves{}; // empty or as long as the page's KeySlots
    TSSByteArray Image;
    uint8_t UsbFamily = 0;
    bool DoublePages = false;
    int32_t HistoryIndex = 0;
    bool HasMacroKeys = false;
    TPerPage<uint8_t> PageKeyIdMap = NoMaps(); // 0..7, or 8 and above: default key ids
    std::string ModelName;
    uint8_t ChipType = 0;
    // Work list of the slot assignment: for each key a fill left out because a
    // key no fill writes over (the user's, kept or the owner's) holds its place,
    // the slot its text named or the first slot of its key id. The window names
    // them, then empties the list.
    TKeySlotRefs KeysLeftOut;

    static TPerPage<uint8_t> NoMaps() {
        TPerPage<uint8_t> m;
        m.fill(NoKeyIdMap);
        return m;
    }

    // The model frame: definitions, page names and empty pages of Rec. Page and
    // key counts are kept within the record's page names and keys; a second-set
    // key code that would pass 255 is held at 255. Clears all pages. The caller
    // then loads the key-id maps and the key aliases.
    void ApplyModelFrame(const TMyModelRecord& Rec);

    bool HasSlot(int32_t Page, int32_t Slot) const;
    bool IsMacroDefinition(int32_t Index) const;
    // The definition whose page-0 slot holds the switch of slot Index's macro: a
    // second key set's slot follows its first-set key. -1 when neither the slot's
    // definition nor that key is a macro key.
    int32_t MacroSwitchOf(int32_t Index) const;

    // A protocol key whose index the protocol library does not hold stores nothing.
    void StoreKeyInSlot(int32_t Page, int32_t Slot, const _TPX_Key& Key);

    // One rule for "assigned" everywhere: a protocol, or a raw wave of at least 2 durations.
    bool IsSlotAssigned(int32_t Page, int32_t Slot) const;
    int32_t CountProtocolKeys(int32_t Page) const;
    int32_t CountAssignedKeys(int32_t Page) const;
    int32_t CountAllAssignedKeys() const;
    int32_t CountEnabledKeys(int32_t LastIndex) const;
    int32_t IndexOfKeyId(int32_t KeyId) const;
    uint16_t GetPageKeyId(int32_t Page, int32_t Index) const;
    std::string GetKeyDisplayName(int32_t Page, int32_t Index) const;
    // The key of an assigned slot, as GetPageKeys gives it; false for any other slot.
    bool GetSlotKey(int32_t Page, int32_t Slot, _TPX_Key& Key) const;
    void GetPageKeys(int32_t Page, _TPX_Keys& Keys, bool EnabledOnly) const;

    // Every slot of the page gets a test key: all its parameters are set, so
    // nothing of an earlier key stays behind.
    void SetTestCode(int32_t Page, std::string_view Text);
    void ClearPage(int32_t Page, bool ClearMacro);
    // Unless ClearMacro, a macro slot that holds the user's own key is kept; any
    // other macro slot loses its key but keeps its switch and delay. A cleared
    // slot is empty in every field but its macro delay.
    void ClearPageKeys(int32_t Page, bool ClearMacro);
    void EmptySlot(int32_t Page, int32_t Slot);
    // The slot's code goes (protocol, its texts and values, raw wave, whose it is);
    // its name and macro switch stay.
    void ForgetSlotCode(int32_t Page, int32_t Slot);
    // Only its protocol key goes, in every field (index, PID, name, values).
    void ForgetSlotProtocol(int32_t Page, int32_t Slot);
    void ClearAllPages();
    // For a source that keeps no word of whose its keys are (an image read back, a
    // device file, a file of an earlier build): a fill's key in a macro slot is
    // kept as the user's (Kept), so that no refill takes it.
    void TakeMacroStepsAsUsers(int32_t Page);
    void CopyKeySlot(int32_t SourcePage, int32_t SourceSlot, int32_t DestPage, int32_t DestSlot);

    std::string FormatBrandModelText() const;
    void ParseBrandModelText(std::string_view Text);

private:
    const TIR_RawWave* RawWaveAt(int32_t Page, int32_t Slot) const;
    // Brings the page's raw-wave array to its slot count, emptying all its waves
    // when the length changes.
    void FitRawWaves(int32_t Page);
    // The page's code comes from no source: brand, model, source and code id cleared.
    void ForgetPageSource(int32_t Page);
};

extern TCurrCodeInfo CurrCodeInfo;

} // namespace irt
