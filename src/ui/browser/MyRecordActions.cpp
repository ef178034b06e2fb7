/*
 * Carries out the browser's changes to the user database, and its uploads. Each change reloads the
 * file and finds the chosen record again through RefindMyRecord. It then asks or notes through
 * message boxes, writes the list back and turns the store's outcome into a TRecordAction. Items
 * serves as both input and output: after a call it holds the list as loaded, and on success as
 * stored. UploadToShare sends what MyRecordUpload built, on a worker, to whichever share service
 * the login allows.
 */
#include "ui/browser/MyRecordActions.h"

#include "codedata/MessageBoxes.h"
#include "codedata/MyDatabaseNotes.h"
#include "codedata/ProgramGlobals.h"
#include "codedata/UiTexts.h"
#include "online/RemoteCall.h"
#include "online/ShareDatabase.h"
#include "online/TeleShare.h"
#include "platform/Cp936Text.h"

namespace irt {

namespace {

enum : int32_t {
    TxtInfoCaption = 10,
    TxtDone = 24,
    TxtSaved = 25,
    TxtReplace = 26,
    TxtQuestion = 44,
    TxtDelete = 52,
    TxtSameInfo = 60,
    TxtUploadedShared = 362,
    TxtUploadedOwner = 363
};

// A record counts as the same only when its number, device type, brand and model all match what
// was listed.
bool SameRecord(const TFileMyData& d, const TMyRecordRef& Ref) {
    return d.Number.view() == Ref.Number && d.DeviceType.view() == Ref.DeviceType && d.Brand.view() == Ref.Brand &&
           d.Model.view() == Ref.Model;
}

bool Ask(const std::string& Text) {
    return ShowMessageBox(Text, GetLangText(TxtQuestion), TMsgButtons::YesNo) == TMsgAnswer::Yes;
}

void Note(const std::string& Text) { ShowMessageBox(Text, GetLangText(TxtInfoCaption), TMsgButtons::Ok); }

TFileMyData WithInfo(TFileMyData d, const TDeviceInfo& Info) {
    // Each text is cut to the byte size of its field in the record.
    d.DeviceType = Cp936Prefix(Info.DeviceType, MyDeviceTypeChars);
    d.Brand = Cp936Prefix(Info.Brand, MyBrandChars);
    d.Model = Cp936Prefix(Info.Model, MyModelChars);
    return d;
}

// A store that failed has told the user why.
TRecordAction Stored(const TMyDbStore& S, const TFileMyDataItems& Items) {
    return ConfirmMyDbStore(S, Items) ? TRecordAction::Done : TRecordAction::NotStored;
}

} // namespace

TMyRecordRef MyRecordRefOf(const TFileMyDataItems& Items, int32_t Index) {
    TMyRecordRef r;
    // An index outside the list gives a default ref with Index -1.
    if (Index < 0 || size_t(Index) >= Items.size()) return r;
    const TFileMyData& d = Items[size_t(Index)];
    r = {Index, d.Number.str(), d.DeviceType.str(), d.Brand.str(), d.Model.str()};
    return r;
}

int32_t ReloadMyRecord(const TMyRecordRef& Ref, TFileMyDataItems& Items) {
    LoadMyDatabase(Items);
    int32_t i = RefindMyRecord(Items, Ref);
    if (i < 0) Note(std::string(RecordGoneText));
    return i;
}

int32_t RefindMyRecord(const TFileMyDataItems& Items, const TMyRecordRef& Ref) {
    // The old place is tried first; otherwise the first record with the same four fields wins. For
    // example, a record moved from index 5 to 3 is found at 3.
    if (Ref.Index >= 0 && size_t(Ref.Index) < Items.size() && SameRecord(Items[size_t(Ref.Index)], Ref))
        return Ref.Index;
    for (size_t i = 0; i < Items.size(); ++i)
        if (SameRecord(Items[i], Ref)) return int32_t(i);
    return -1;
}

TRecordAction DeleteMyRecordAction(const TMyRecordRef& Ref, TFileMyDataItems& Items) {
    // The question comes before the reload, so a declined delete leaves Items untouched.
    if (!Ask(GetLangText(TxtDelete))) return TRecordAction::Declined;
    int32_t i = ReloadMyRecord(Ref, Items);
    if (i < 0) return TRecordAction::Gone;
    return Stored(DeleteMyRecord(i, Items), Items);
}

TRecordAction RenameMyRecordAction(const TMyRecordRef& Ref, const TDeviceInfo& Info, TFileMyDataItems& Items) {
    int32_t i = ReloadMyRecord(Ref, Items);
    if (i < 0) return TRecordAction::Gone;
    const TFileMyData renamed = WithInfo(Items[size_t(i)], Info);
    int32_t other = FindMyRecord(renamed.Brand.view(), renamed.DeviceType.view(), renamed.Model.view(), Items);
    // Info that matches only the record itself is allowed, so saving unchanged info goes through.
    if (other >= 0 && other != i) {
        Note(GetLangText(TxtSameInfo));
        return TRecordAction::Duplicate;
    }
    Items[size_t(i)] = renamed;
    return Stored({i, SaveMyDatabase(Items)}, Items);
}

TRecordAction CopyMyRecordAction(const TMyRecordRef& Ref, const TDeviceInfo& Info, TFileMyDataItems& Items) {
    int32_t i = ReloadMyRecord(Ref, Items);
    if (i < 0) return TRecordAction::Gone;
    const TFileMyData copy = WithInfo(Items[size_t(i)], Info);
    int32_t found = FindMyRecord(copy.Brand.view(), copy.DeviceType.view(), copy.Model.view(), Items);
    // The copy would carry exactly the source's info, so there is nothing new to store.
    if (found == i) {
        Note(GetLangText(TxtSameInfo));
        return TRecordAction::Duplicate;
    }
    // Another record with that info is replaced only after a yes. With none, found is -1 and is
    // passed on as it is.
    if (found >= 0 && !Ask(GetLangText(TxtReplace, copy.Model.view()))) return TRecordAction::Declined;
    TRecordAction r = Stored(CopyMyRecord(found, copy, Items), Items);
    if (r == TRecordAction::Done) Note(GetLangText(TxtSaved));
    return r;
}

TRecordAction StoreKeysAsMyRecord(const _TPX_Keys& Keys, const TDeviceInfo& Info, const std::string& QuestionArg,
                                  TFileMyDataItems& Items) {
    // A damaged file loads empty: the store says so and offers to set it aside.
    LoadMyDatabase(Items);
    int32_t found = FindMyRecord(Info.Brand, Info.DeviceType, Info.Model, Items);
    // The question's text uses QuestionArg rather than the info; a no leaves the file unchanged.
    if (found >= 0 && !Ask(GetLangText(TxtReplace, QuestionArg))) return TRecordAction::Declined;
    TRecordAction r =
        Stored(AddKeysToMyDatabase(found, Keys, Info.Brand, Items, Info.DeviceType, Info.Model), Items);
    if (r == TRecordAction::Done) Note(GetLangText(TxtSaved));
    return r;
}

TRecordAction AddFactoryModelToMy(const TFactoryDatabase& Db, int32_t ModelIndex, TFileMyDataItems& Items) {
    const TMDFYFile& f = Db.RemoteDb();
    // A model index outside the file, or a code id without a remote, reports Gone without touching
    // Items.
    if (ModelIndex < 0 || size_t(ModelIndex) >= f.Models.size()) return TRecordAction::Gone;
    const TMDFYModel& m = f.Models[size_t(ModelIndex)];
    TDeviceInfo info{Db.GetDeviceTypeName(m.DeviceTypeIndex), Db.GetBrandName(m.BrandIndex), m.Name.str()};
    int32_t remote = Db.IndexOfRemoteId(m.CodeId);
    if (remote < 0) return TRecordAction::Gone;
    _TPX_Keys keys;
    Db.LoadRemoteAsKeys(info.DeviceType, remote, keys);
    // The model name is the question's argument, so the replace box names the model.
    return StoreKeysAsMyRecord(keys, info, info.Model, Items);
}

bool MyRecordUpload(const TMyRecordRef& Ref, TUploadFile& Upload) {
    // A local list, so the reloaded file is never handed back to the caller.
    TFileMyDataItems items;
    int32_t i = ReloadMyRecord(Ref, items);
    if (i < 0) return false;
    const TFileMyData& d = items[size_t(i)];
    std::string text;
    MyRecordToDeviceText(d, text);
    _TPX_Keys keys;
    MyRecordToKeys(d, keys);
    Upload.File.assign(text.begin(), text.end());
    // The count is capped to fit a byte: 300 keys send 255.
    Upload.KeyCount = uint8_t(std::min<size_t>(keys.size(), 255));
    Upload.Info = {d.DeviceType.str(), d.Brand.str(), d.Model.str()};
    return true;
}

bool UploadToShare(const TUploadFile& Upload, const std::string& WaitText, std::string& Message, bool* Accepted) {
    // The login is read once, so the branch taken on the worker and the message chosen afterwards
    // agree.
    const bool admin = AdminLoggedIn;
    if (!admin && !ShareLoggedIn) return false;
    // The upload's own globals are read here, on the GUI thread; the worker gets copies.
    const std::string adminName = TeleAdminName, adminPassword = TeleAdminPassword;
    const TUploadFile& up = Upload;
    TRemoteCallEnd end = RunRemoteCall(WaitText, [&] {
        if (admin)
            UploadTeleShareFile(up.File, adminName, adminPassword, up.KeyCount, "", up.Info.Model, up.Info.Brand,
                                up.Info.DeviceType, Message);
        else
            UploadShareFile(up.File, up.Info.DeviceType, up.Info.Brand, up.Info.Model, up.KeyCount, "", "0", Message);
    });
    // A cancel returns false and leaves Accepted untouched.
    if (end == TRemoteCallEnd::Cancelled) return false;
    // The services answer a bare "Done.": say what went up and where it is now.
    const bool done = Message == GetLangText(TxtDone);
    // Any other answer stays as the service sent it and counts as refused.
    if (done) Message = GetLangText(admin ? TxtUploadedOwner : TxtUploadedShared, up.Info.Brand + " " + up.Info.Model);
    if (Accepted) *Accepted = done;
    return true;
}

} // namespace irt
