#pragma once
// What a code set chosen in the browser writes into a device page of the code
// set: factory model, user record or owner-database entry. The page is filled in
// a copy of the code set, which replaces the original only when the whole choice
// could be applied: a choice that fails leaves the page as it was.

#include <cstdint>
#include <optional>
#include <string>

#include "codedata/CodeSet.h"
#include "codedata/FactoryDatabase.h"
#include "ui/editors/PageFill.h"

namespace irt {

// The browser's result on OK.
struct TBrowserChoice {
    int32_t Page = -1;  // the browser page: 0 user, 1 factory, 2 owner, 3 shared
    int32_t Value = -1; // model index, record index or share id
    std::string DeviceType, Brand, Model; // the owner row's texts
};

// From the owner database file; every key it places is an owner code (its origin).
bool ApplyOwnerCode(TCurrCodeInfo& Info, int32_t ShareId, int32_t Page, const TBrowserChoice& Row);
// The page's keys are cleared (macro slots kept) and the choice applied, in a
// copy; Info is replaced only on success. A user record is read from the user
// database as it is now; factory models and user records go through the page fills.
bool ApplyBrowserChoice(TCurrCodeInfo& Info, const TFactoryDatabase& Db, const TBrowserChoice& Choice, int32_t Page);

// The keys of a factory model or user record chosen in the browser, for taking
// single keys from; nullopt for any other choice or one that has gone.
std::optional<TDatabaseKeys> DatabaseKeysOf(const TFactoryDatabase& Db, const TBrowserChoice& Choice);

} // namespace irt
