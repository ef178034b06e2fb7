/*
 * Turns the user database's load and save results into message boxes. When the damaged file is the
 * user's own copy, it offers to set it aside and then tries the load or save once more.
 */
#include "codedata/MyDatabaseNotes.h"

#include "codedata/MessageBoxes.h"
#include "codedata/UiTexts.h"

namespace irt {

namespace {

enum : int32_t { TxtQuestion = 44, TxtError = 304 };

void showError(const std::string& Text) { ShowMessageBox(Text, GetLangText(TxtError), TMsgButtons::Ok); }

} // namespace

bool OfferSetAsideDamagedMyDatabase() {
    const std::string path = MyDatabaseWritePath();
    // Only the user's own copy is set aside; a damaged shipped file is simply not used once a save happens.
    const bool own = MyDatabaseWritePathDamaged();
    const std::string damaged = GetLangText(MyDatabaseDamagedText, own ? path : MyDatabaseReadPath());
    if (!own) {
        showError(damaged);
        return false;
    }
    const std::string ask = damaged + "\n\n" + GetLangText(MyDatabaseSetAsideText, DamagedMyDatabaseAsideName());
    if (ShowMessageBox(ask, GetLangText(TxtQuestion), TMsgButtons::YesNo) != TMsgAnswer::Yes) return false;
    if (SetAsideDamagedMyDatabase()) return true;
    showError(GetLangText(MyDatabaseNotSetAsideText, path));
    return false;
}

int32_t LoadMyDatabaseTelling(TFileMyDataItems& Items) {
    const int32_t result = LoadMyDatabase(Items);
    // Only a damaged load whose file was set aside is loaded again; that load finds no file and
    // gives the empty database.
    if (result != MyDbDamaged || !OfferSetAsideDamagedMyDatabase()) return result;
    return LoadMyDatabase(Items);
}

bool ConfirmMyDbSave(TMyDbSave Save, const TFileMyDataItems& Items) {
    switch (Save) {
    case TMyDbSave::Saved: return true;
    case TMyDbSave::DamagedFileKept:
        if (!OfferSetAsideDamagedMyDatabase()) return false;
        // The save is retried and its result goes through this switch again. Another damaged
        // result would ask once more.
        return ConfirmMyDbSave(SaveMyDatabase(Items), Items);
    case TMyDbSave::TooLarge:
        // The byte limit is shown in megabytes: a limit of 16777216 bytes shows as 16.
        showError(GetLangText(MyDatabaseFullText, std::to_string(MaxMyDatabaseBytes >> 20)));
        return false;
    case TMyDbSave::WriteFailed: break;
    }
    showError(GetLangText(MyDatabaseNotWrittenText, MyDatabaseWritePath()));
    return false;
}

bool ConfirmMyDbStore(const TMyDbStore& Store, const TFileMyDataItems& Items) {
    // A negative index means nothing was stored: false comes back without any box, and the save
    // result is not looked at.
    return Store.Index >= 0 && ConfirmMyDbSave(Store.Save, Items);
}

} // namespace irt
