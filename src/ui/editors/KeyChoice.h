#pragma once
// The rows of the key selector: the assigned keys of a page of the code set, or a
// key list a caller supplies; and the remote label shown above them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codedata/CodeSet.h"
#include "codedata/KeyRecords.h"

namespace irt {

struct TKeyChoiceRow {
    std::string Number;
    std::string Name;
    int32_t Index = -1; // slot of the page, or position in the key list
};

// A page of hidden codes offers none: its keys are not copied to other pages.
std::vector<TKeyChoiceRow> PageKeyRows(const TCurrCodeInfo& Info, int32_t Page);
std::vector<TKeyChoiceRow> ListKeyRows(const _TPX_Keys& Keys);
// "brand / model": the brand part with its separator at most 19 characters, the whole at most 35.
std::string RemoteLabel(std::string_view Brand, std::string_view Model);

} // namespace irt
