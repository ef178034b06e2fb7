#pragma once
// What the user is told when the user code database cannot be read or written,
// and the offer to set a damaged file aside so that saving works again.

#include <cstdint>

#include "codedata/UserDatabase.h"

namespace irt {

// UI texts: the file could not be written (%s: the file); the file would grow
// past what the program reads back (%s: the limit in MB); the offer to set a
// damaged file aside (%s: its new name); the set-aside failed (%s: the file).
inline constexpr int32_t MyDatabaseNotWrittenText = 132;
inline constexpr int32_t MyDatabaseFullText = 133;
inline constexpr int32_t MyDatabaseSetAsideText = 134;
inline constexpr int32_t MyDatabaseNotSetAsideText = 135;

// The damaged-file box (UI text 131) and, when the damaged file is the user's
// own copy, the offer to set it aside. True when it was set aside: the database
// is then empty and the next save starts a new file.
bool OfferSetAsideDamagedMyDatabase();

// Loads the database; a damaged file gets the box and the offer above, and is
// loaded again (empty) when it was set aside. The loader's last result.
int32_t LoadMyDatabaseTelling(TFileMyDataItems& Items);

// Says why a save did not happen (nothing for Saved). For a damaged file it makes
// the offer and, when taken, saves Items into the new file. True when Items are
// in the file at the end.
bool ConfirmMyDbSave(TMyDbSave Save, const TFileMyDataItems& Items);
bool ConfirmMyDbStore(const TMyDbStore& Store, const TFileMyDataItems& Items);

} // namespace irt
