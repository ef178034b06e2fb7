#pragma once
// Filling a device page of the code set from the code databases: a factory model
// or remote, a record of the user's database, a typed code, one key from a
// database code set or from another page. Every fill works on a copy of the code
// set and replaces it only when the fill succeeded, so a failed one keeps the page.

#include <cstdint>
#include <string>
#include <string_view>

#include "codedata/CodeSet.h"
#include "codedata/FactoryDatabase.h"
#include "codedata/KeyRecords.h"
#include "codedata/UserDatabase.h"

namespace irt {

// A code set picked in the code-database browser for the code selector: its keys
// and the label "brand / model" they are named after.
struct TDatabaseKeys {
    _TPX_Keys Keys;
    std::string Label;
    // Every key record with its name and key id, with or without a code: what
    // key-name management takes names from.
    _TPX_Keys Named;
};

constexpr uint8_t PageFromFactory = 0;
constexpr uint8_t PageFromUserDb = 1;
constexpr uint8_t PageEdited = 2;

// The factory model ModelIndex of Db's model index onto Page; false, Info untouched,
// when the model or its remote does not exist.
bool ApplyFactoryModel(TCurrCodeInfo& Info, const TFactoryDatabase& Db, int32_t ModelIndex, int32_t Page);
// The factory remote RemoteIndex of Db; CodeText is the page's code ("9" and the
// display number when empty).
bool ApplyFactoryRemote(TCurrCodeInfo& Info, const TFactoryDatabase& Db, int32_t RemoteIndex, int32_t Page,
                        std::string_view CodeText);
// Record RecordIndex of Items onto Page.
bool ApplyMyRecord(TCurrCodeInfo& Info, const TFileMyDataItems& Items, int32_t RecordIndex, int32_t Page);

enum class TTypedCode : uint8_t {
    TestCode, // "TEST": every page got the test code
    Factory,  // a factory code
    MyRecord, // "M" + a user-database record number
    NotFound, // the page is cleared; the strip shows it red with "????"
};

// A code typed into the page's code box. Items is the user database as read now.
TTypedCode ApplyTypedCode(TCurrCodeInfo& Info, const TFactoryDatabase& Db, const TFileMyDataItems& Items, int32_t Page,
                          std::string_view Text);

// The name a copied key takes: Name(Label), at most a slot name long.
std::string CopiedKeyName(std::string_view Name, std::string_view Label);
// Slot Slot of Page := Key from a database code set, named after Label.
bool ApplyDatabaseKey(TCurrCodeInfo& Info, int32_t Page, int32_t Slot, const _TPX_Key& Key, std::string_view Label);
// Slot Slot of Page := slot SourceSlot of SourcePage, raw wave included; never
// out of a page of hidden codes onto another page.
bool ApplyPageKey(TCurrCodeInfo& Info, int32_t Page, int32_t Slot, int32_t SourcePage, int32_t SourceSlot);

} // namespace irt
