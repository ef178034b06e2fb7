/*
 * Fills one device page of a code set from a factory model or remote, a user-database record or a
 * typed code, and copies single keys into a slot from a database key set or from another page.
 * Whole-page fills go through intoCopy: the page's keys are cleared on a copy, the fill lambda
 * writes the page's identity with setIdentity and loads its keys, and the copy replaces Info only
 * when the lambda returns true. The single-key fills write the slot in place and mark the page as
 * edited.
 */
#include "ui/editors/PageFill.h"

#include <cstdio>

#include "codedata/CodeNumbers.h"
#include "codedata/HiddenCodes.h"
#include "codedata/KeyPlacement.h"
#include "codedata/UiTexts.h"
#include "codedata/WaitWindow.h"
#include "platform/AsciiCase.h"
#include "platform/IntText.h"
#include "protocol/DurationText.h"
#include "protocol/ProtocolLibrary.h"

namespace irt {

namespace {

// "Please wait...", while a factory remote's keys are decoded.
constexpr int32_t TxtLoadWait = 15;

// A page is valid only below both PageCount and MaxCodePages, so a code set reporting more pages
// than the arrays hold is cut off at MaxCodePages.
bool validPage(const TCurrCodeInfo& Info, int32_t Page) { return Page >= 0 && Page < Info.PageCount && Page < MaxCodePages; }

std::string fourDigits(int32_t Number) {
    char buf[16];
    // Zero-padded to four digits: 7 becomes "0007", while 12345 keeps all five.
    std::snprintf(buf, sizeof buf, "%04d", Number);
    return buf;
}

// Runs Fill on a copy of Info with the page's keys cleared; Info takes the copy
// only when Fill succeeded.
template <typename F>
bool intoCopy(TCurrCodeInfo& Info, int32_t Page, F Fill) {
    if (!validPage(Info, Page)) return false;
    // The whole code set is copied, so a fill that fails partway leaves Info, other pages
    // included, as it was.
    TCurrCodeInfo copy = Info;
    copy.ClearPageKeys(Page, false);
    if (!Fill(copy)) return false;
    Info = std::move(copy);
    return true;
}

void setIdentity(TCurrCodeInfo& Info, int32_t Page, std::string_view Code, std::string_view Brand,
                 std::string_view Model, std::string_view DeviceType, int32_t SourceIndex, int32_t CodeId,
                 uint8_t Source) {
    const size_t p = size_t(Page);
    Info.CodeText[p] = Code;
    Info.Brand[p] = Brand;
    Info.Model[p] = Model;
    Info.DeviceType[p] = DeviceType;
    Info.SourceIndex[p] = SourceIndex;
    Info.CodeId[p] = int16_t(CodeId);
    Info.Source[p] = Source;
    Info.HistoryIndex = -1;
}

void loadFactoryKeys(TCurrCodeInfo& Info, const TFactoryDatabase& Db, int32_t RemoteIndex, int32_t Page,
                     std::string_view DeviceTypeName) {
    WaitMessageScope wait(GetLangText(TxtLoadWait));
    _TPX_Keys keys;
    Db.LoadRemoteAsKeys(DeviceTypeName, RemoteIndex, keys);
    AssignKeysToPage(Info, keys, Page);
}

} // namespace

bool ApplyFactoryModel(TCurrCodeInfo& Info, const TFactoryDatabase& Db, int32_t ModelIndex, int32_t Page) {
    const auto& models = Db.RemoteDb().Models;
    if (ModelIndex < 0 || size_t(ModelIndex) >= models.size()) return false;
    const TMDFYModel& m = models[size_t(ModelIndex)];
    // A model refers to its remote by code id; without a matching remote the model cannot be
    // loaded, and Info is left alone.
    const int32_t remote = Db.IndexOfRemoteId(m.CodeId);
    if (remote < 0) return false;
    return intoCopy(Info, Page, [&](TCurrCodeInfo& c) {
        const std::string type = Db.GetDeviceTypeName(m.DeviceTypeIndex);
        // The code is the device type's letter followed by the four-digit display number, so
        // display number 123 gives the letter and "0123".
        const std::string code = DeviceTypeCodeChar(m.DeviceTypeIndex) + fourDigits(CodeIdToDisplayNumber(m.CodeId));
        setIdentity(c, Page, code, Db.GetBrandName(m.BrandIndex), m.Name.view(), type, ModelIndex, m.CodeId,
                    PageFromFactory);
        loadFactoryKeys(c, Db, remote, Page, type);
        return true;
    });
}

bool ApplyFactoryRemote(TCurrCodeInfo& Info, const TFactoryDatabase& Db, int32_t RemoteIndex, int32_t Page,
                        std::string_view CodeText) {
    if (RemoteIndex < 0 || size_t(RemoteIndex) >= Db.RemoteIds().size()) return false;
    const int32_t id = Db.RemoteIds()[size_t(RemoteIndex)];
    return intoCopy(Info, Page, [&](TCurrCodeInfo& c) {
        // Without a given code, the page's code is "9" plus four digits, so display number 42
        // gives "90042"; the brand becomes "Code." and the code, cut to 16 characters, while model
        // and type stay empty.
        const std::string code = CodeText.empty() ? "9" + fourDigits(CodeIdToDisplayNumber(id)) : std::string(CodeText);
        setIdentity(c, Page, code, ("Code." + code).substr(0, 16), "", "", -1, id, PageFromFactory);
        loadFactoryKeys(c, Db, RemoteIndex, Page, "");
        return true;
    });
}

bool ApplyMyRecord(TCurrCodeInfo& Info, const TFileMyDataItems& Items, int32_t RecordIndex, int32_t Page) {
    if (RecordIndex < 0 || size_t(RecordIndex) >= Items.size()) return false;
    const TFileMyData& rec = Items[size_t(RecordIndex)];
    return intoCopy(Info, Page, [&](TCurrCodeInfo& c) {
        int32_t number = 0;
        if (!TryStrToInt(rec.Number.view(), number)) number = 0;
        // The page's code is "M" followed by at most the first six characters of the record
        // number; a number that does not parse is stored as id 0.
        setIdentity(c, Page, "M" + rec.Number.str().substr(0, 6), rec.Brand.view(), rec.Model.view(),
                    rec.DeviceType.view(), RecordIndex, number, PageFromUserDb);
        _TPX_Keys keys;
        MyRecordToKeys(rec, keys);
        AssignKeysToPage(c, keys, Page);
        return true;
    });
}

TTypedCode ApplyTypedCode(TCurrCodeInfo& Info, const TFactoryDatabase& Db, const TFileMyDataItems& Items, int32_t Page,
                          std::string_view Text) {
    const std::string code = TrimBlanks(Text);
    // "TEST" in any letter case puts the test code on every page, not only on Page, and returns
    // before any lookup.
    if (EqualsNoCaseAscii(code, "TEST")) {
        for (int32_t p = 0; p < Info.PageCount && p < MaxCodePages; ++p) Info.SetTestCode(p, "TEST");
        return TTypedCode::TestCode;
    }
    if (!code.empty() && code[0] == 'M') {
        const std::string number = code.substr(1);
        // Only an exact text match of the record number counts, so "M0012" finds record "0012" but
        // not "12".
        for (size_t i = 0; i < Items.size(); ++i)
            if (Items[i].Number.view() == number && ApplyMyRecord(Info, Items, int32_t(i), Page))
                return TTypedCode::MyRecord;
    } else if (!code.empty() && ApplyFactoryRemote(Info, Db, Db.FindRemoteByCodeText(code), Page, code)) {
        return TTypedCode::Factory;
    }
    // Every path that found nothing ends here: an unknown code clears the page rather than keeping
    // its old keys.
    if (validPage(Info, Page)) {
        Info.ClearPage(Page, false);
        Info.HistoryIndex = -1;
    }
    return TTypedCode::NotFound;
}

std::string CopiedKeyName(std::string_view Name, std::string_view Label) {
    return std::string(Cp936Prefix(std::string(Name) + "(" + std::string(Label) + ")", 32));
}

bool ApplyDatabaseKey(TCurrCodeInfo& Info, int32_t Page, int32_t Slot, const _TPX_Key& Key, std::string_view Label) {
    // The protocol index must lie inside ProtocolLibrary and have a root record, since the slot
    // takes its PID and protocol name from that record, not from Key.
    if (!Info.HasSlot(Page, Slot) || Key.ProtocolIndex < 0 || size_t(Key.ProtocolIndex) >= ProtocolLibrary.size())
        return false;
    const TProtocolRootRec* root = ProtocolLibrary[size_t(Key.ProtocolIndex)].View->RootRec();
    if (!root) return false;
    TSrcKeyInfo& slot = Info.KeySlots[size_t(Page)][size_t(Slot)];
    slot.ProtocolIndex = Key.ProtocolIndex;
    slot.PID = root->PID.view();
    slot.ProtocolName = root->Name.view();
    slot.KeyName = CopiedKeyName(Key.KeyName.view(), Label);
    slot.Params = Key.Params;
    slot.Origin = TKeyOrigin::User; // the user chose it for this row
    Info.Source[size_t(Page)] = PageEdited;
    Info.HistoryIndex = -1;
    return true;
}

bool ApplyPageKey(TCurrCodeInfo& Info, int32_t Page, int32_t Slot, int32_t SourcePage, int32_t SourceSlot) {
    if (!Info.HasSlot(Page, Slot) || !Info.HasSlot(SourcePage, SourceSlot) || SourcePage >= Info.PageCount ||
        !MayCopyKey(Info, SourcePage, SourceSlot, Page))
        return false;
    // The source is copied into a local value before ForgetSlotCode, so even when source and
    // target are the same slot, the copy still has the source's data.
    const TSrcKeyInfo source = Info.KeySlots[size_t(SourcePage)][size_t(SourceSlot)];
    const auto& from = Info.RawWaves[size_t(SourcePage)];
    TIR_RawWave wave;
    // A raw wave is taken only when the source slot has one with durations; it is stored below
    // only when the source key has no protocol.
    if (size_t(SourceSlot) < from.size() && !from[size_t(SourceSlot)].Durations.empty())
        CopyRawWave(from[size_t(SourceSlot)], wave);
    // Nothing of the slot's earlier key stays beside the copy.
    Info.ForgetSlotCode(Page, Slot);
    TSrcKeyInfo& slot = Info.KeySlots[size_t(Page)][size_t(Slot)];
    slot.ProtocolIndex = source.ProtocolIndex;
    if (source.ProtocolIndex < 0) {
        auto& waves = Info.RawWaves[size_t(Page)];
        // The wave list may be shorter than the page's slots; resizing it to the slot count makes
        // the index valid before the wave is stored.
        waves.resize(Info.KeySlots[size_t(Page)].size());
        waves[size_t(Slot)] = std::move(wave);
    } else {
        slot.PID = source.PID;
        slot.ProtocolName = source.ProtocolName;
        slot.Params = source.Params;
    }
    slot.KeyName = CopiedKeyName(source.KeyName.view(), Info.PageNames[size_t(SourcePage)].view());
    // The user chose it for this row; an owner's key stays the owner's.
    slot.Origin = source.IsOwner() ? TKeyOrigin::Owner : TKeyOrigin::User;
    Info.Source[size_t(Page)] = PageEdited;
    Info.HistoryIndex = -1;
    return true;
}

} // namespace irt
