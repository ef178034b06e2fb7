#pragma once
// The readable source of the common key-name aliases (data-src/KeyCare.txt)
// and its conversion into the common alias file.

#include <string>
#include <string_view>

#include "codedata/KeyAliases.h"

namespace irt {

// Lines "key id = own name | alias | ..."; false with a message naming the line.
bool ParseKeyAliasText(std::string_view Text, TIRKeyNameItem& Items, std::string& Error);
bool ConvertKeyAliasSource(const std::string& SourcePath, const std::string& DestPath, std::string& Error);

} // namespace irt
