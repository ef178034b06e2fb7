#include "ui/browser/ApplyChoice.h"

#include "codedata/CodeNumbers.h"
#include "codedata/DeviceText.h"
#include "codedata/KeyPlacement.h"
#include "codedata/UserDatabase.h"
#include "online/ShareFileCtrl.h"
#include "ui/search/SearchKeys.h"

namespace irt {

namespace {

bool ValidPage(const TCurrCodeInfo& Info, int32_t Page) { return Page >= 0 && Page < Info.PageCount; }

void SetSource(TCurrCodeInfo& Info, int32_t Page, std::string_view Code, std::string_view DeviceType,
               std::string_view Brand, std::string_view Model) {
    const size_t p = size_t(Page);
    Info.CodeText[p] = Code.substr(0, 8);
    Info.DeviceType[p] = DeviceType.substr(0, 8);
    Info.Brand[p] = Brand.substr(0, 16);
    Info.Model[p] = Model.substr(0, 16);
    Info.HistoryIndex = -1;
}

} // namespace

bool ApplyFactoryModel(TCurrCodeInfo& Info, const TFactoryDatabase& Db, int32_t ModelIndex, int32_t Page) {
    const TMDFYFile& f = Db.RemoteDb();
    if (!ValidPage(Info, Page) || ModelIndex < 0 || size_t(ModelIndex) >= f.Models.size()) return false;
    const TMDFYModel& m = f.Models[size_t(ModelIndex)];
    const int32_t remote = Db.IndexOfRemoteId(m.CodeId);
    if (remote < 0) return false;
    const std::string type = Db.GetDeviceTypeName(m.DeviceTypeIndex);
    SetSource(Info, Page, CandidateCodeText({m.DeviceTypeIndex, m.CodeId, true}, SearchSourceFactory), type,
              Db.GetBrandName(m.BrandIndex), m.Name.view());
    Info.SourceIndex[size_t(Page)] = ModelIndex;
    Info.CodeId[size_t(Page)] = int16_t(m.CodeId);
    _TPX_Keys keys;
    Db.LoadRemoteAsKeys(type, remote, keys);
    AssignKeysToPage(Info, keys, Page);
    Info.Source[size_t(Page)] = 0;
    Info.CodeHidden[size_t(Page)] = 0;
    return true;
}

bool ApplyMyRecord(TCurrCodeInfo& Info, int32_t RecordIndex, int32_t Page) {
    TFileMyDataItems items;
    LoadMyDatabase(items);
    if (!ValidPage(Info, Page) || RecordIndex < 0 || size_t(RecordIndex) >= items.size()) return false;
    const TFileMyData& d = items[size_t(RecordIndex)];
    SetSource(Info, Page, "M" + std::string(d.Number.view().substr(0, 6)), d.DeviceType.view(), d.Brand.view(),
              d.Model.view());
    int32_t number = 0;
    for (char c : d.Number.view()) number = c >= '0' && c <= '9' ? number * 10 + (c - '0') : number;
    Info.SourceIndex[size_t(Page)] = RecordIndex;
    Info.CodeId[size_t(Page)] = int16_t(number);
    _TPX_Keys keys;
    MyRecordToKeys(d, keys);
    AssignKeysToPage(Info, keys, Page);
    Info.Source[size_t(Page)] = 1;
    Info.CodeHidden[size_t(Page)] = 0;
    return true;
}

bool ApplyOwnerCode(TCurrCodeInfo& Info, int32_t ShareId, int32_t Page, const TBrowserChoice& Row) {
    if (!ValidPage(Info, Page)) return false;
    Bytes payload;
    ExtractTeleShare(payload, ShareId);
    if (payload.empty()) return false;
    _TPX_Keys keys;
    if (!ReadDeviceTextKeys(std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()), keys) ||
        keys.empty())
        return false;
    SetSource(Info, Page, std::to_string(ShareId), Row.DeviceType, Row.Brand, Row.Model);
    Info.SourceIndex[size_t(Page)] = ShareId;
    Info.CodeId[size_t(Page)] = int16_t(ShareId);
    AssignKeysToPage(Info, keys, Page);
    Info.Source[size_t(Page)] = 3;
    Info.CodeHidden[size_t(Page)] = 1;
    return true;
}

bool ApplyBrowserChoice(TCurrCodeInfo& Info, const TFactoryDatabase& Db, const TBrowserChoice& Choice, int32_t Page) {
    if (Choice.Value < 0 || !ValidPage(Info, Page)) return false;
    TCurrCodeInfo copy = Info;
    copy.ClearPageKeys(Page, false);
    bool ok = false;
    switch (Choice.Page) {
    case 0: ok = ApplyMyRecord(copy, Choice.Value, Page); break;
    case 1: ok = ApplyFactoryModel(copy, Db, Choice.Value, Page); break;
    case 2: ok = ApplyOwnerCode(copy, Choice.Value, Page, Choice); break;
    default: break;
    }
    if (ok) Info = std::move(copy);
    return ok;
}

} // namespace irt
