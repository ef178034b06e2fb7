/*
 * Writes a code set chosen in the browser into one device page. ApplyBrowserChoice checks the
 * page, clears its keys in a copy and dispatches on the browser page to the user-record,
 * factory-model or owner-code fill, copying back only on success. ApplyOwnerCode reads a
 * downloaded share's bytes as device text keys and stamps their origin. DatabaseKeysOf reads the
 * same factory or user sources without touching a code set, so single keys can be taken from them.
 */
#include "ui/browser/ApplyChoice.h"

#include "codedata/DeviceText.h"
#include "codedata/KeyPlacement.h"
#include "codedata/MessageBoxes.h"
#include "codedata/UserDatabase.h"
#include "online/ShareFileCtrl.h"
#include "platform/Cp936Text.h"
#include "ui/editors/AliasGrid.h"
#include "ui/editors/PageFill.h"

namespace irt {

namespace {

bool ValidPage(const TCurrCodeInfo& Info, int32_t Page) { return Page >= 0 && Page < Info.PageCount; }

void SetSource(TCurrCodeInfo& Info, int32_t Page, std::string_view Code, std::string_view DeviceType,
               std::string_view Brand, std::string_view Model) {
    const size_t p = size_t(Page);
    // Cp936Prefix cuts the code and device type to 8 and the brand and model to 16.
    Info.CodeText[p] = Cp936Prefix(Code, 8);
    Info.DeviceType[p] = Cp936Prefix(DeviceType, 8);
    Info.Brand[p] = Cp936Prefix(Brand, 16);
    Info.Model[p] = Cp936Prefix(Model, 16);
    // HistoryIndex is set to -1 whenever a page gets a new source here.
    Info.HistoryIndex = -1;
}

} // namespace

bool ApplyOwnerCode(TCurrCodeInfo& Info, int32_t ShareId, int32_t Page, const TBrowserChoice& Row) {
    if (!ValidPage(Info, Page)) return false;
    Bytes payload;
    ExtractTeleShare(payload, ShareId);
    _TPX_Keys keys;
    // An empty download, text that cannot be read, and text with no keys all end in the same error
    // message, before anything in Info is written.
    if (payload.empty() || !ReadDeviceTextKeys(std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()), keys) ||
        keys.empty()) {
        ShowMessageBox("File error code:1", "Error", TMsgButtons::Ok);
        return false;
    }
    // The share id in decimal becomes the code text, e.g. 1234 gives "1234". CodeId keeps only the
    // id's low 16 bits.
    SetSource(Info, Page, std::to_string(ShareId), Row.DeviceType, Row.Brand, Row.Model);
    Info.SourceIndex[size_t(Page)] = ShareId;
    Info.CodeId[size_t(Page)] = int16_t(ShareId);
    // The one road that knows: every key it places is an owner code.
    for (_TPX_Key& k : keys) k.Origin = TKeyOrigin::Owner;
    AssignKeysToPage(Info, keys, Page);
    Info.Source[size_t(Page)] = 3;
    return true;
}

bool ApplyBrowserChoice(TCurrCodeInfo& Info, const TFactoryDatabase& Db, const TBrowserChoice& Choice, int32_t Page) {
    if (Choice.Value < 0 || !ValidPage(Info, Page)) return false;
    // Because the page is filled in a copy, a failing fill leaves Info as it was, with its old
    // keys still in place.
    TCurrCodeInfo copy = Info;
    copy.ClearPageKeys(Page, false);
    bool ok = false;
    switch (Choice.Page) {
    case 0: {
        TFileMyDataItems items;
        LoadMyDatabase(items);
        ok = ApplyMyRecord(copy, items, Choice.Value, Page);
        break;
    }
    case 1: ok = ApplyFactoryModel(copy, Db, Choice.Value, Page); break;
    // For the owner page, Value is the share id, and the whole choice is passed along for its row
    // texts.
    case 2: ok = ApplyOwnerCode(copy, Choice.Value, Page, Choice); break;
    // Browser page 3 and any other value leave ok false, so Info is unchanged.
    default: break;
    }
    if (ok) Info = std::move(copy);
    return ok;
}

std::optional<TDatabaseKeys> DatabaseKeysOf(const TFactoryDatabase& Db, const TBrowserChoice& Choice) {
    if (Choice.Value < 0) return std::nullopt;
    TDatabaseKeys chosen;
    if (Choice.Page == 1) {
        const auto& models = Db.RemoteDb().Models;
        if (size_t(Choice.Value) >= models.size()) return std::nullopt;
        const TMDFYModel& m = models[size_t(Choice.Value)];
        // The model's CodeId is looked up in the remote index; a code that is not there gives
        // nullopt.
        const int32_t remote = Db.IndexOfRemoteId(m.CodeId);
        if (remote < 0) return std::nullopt;
        Db.LoadRemoteAsKeys(Db.GetDeviceTypeName(m.DeviceTypeIndex), remote, chosen.Keys);
        // A factory model's named keys are its keys themselves; a user record has its own
        // (NamedKeysOf).
        chosen.Named = chosen.Keys;
        chosen.Label = Db.GetBrandName(m.BrandIndex) + " / " + m.Name.str();
    } else if (Choice.Page == 0) {
        TFileMyDataItems items;
        // The user database is read from disk on each call, so Choice.Value indexes the records as
        // they are now.
        LoadMyDatabase(items);
        if (size_t(Choice.Value) >= items.size()) return std::nullopt;
        const TFileMyData& rec = items[size_t(Choice.Value)];
        MyRecordToKeys(rec, chosen.Keys);
        chosen.Named = NamedKeysOf(rec);
        chosen.Label = rec.Brand.str() + " / " + rec.Model.str();
    } else {
        return std::nullopt;
    }
    return chosen;
}

} // namespace irt
