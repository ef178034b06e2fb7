#pragma once
// The core's 8-bit texts (code page 936) as Qt shows them, and numbered UI texts.

#include <QString>
#include <cstdint>
#include <string_view>

#include "codedata/UiTexts.h"
#include "controls/ControlPalette.h"

namespace irt {

inline QString LangText(int32_t Number) { return FromCp936(GetLangText(Number)); }
inline QString LangText(int32_t Number, std::string_view Arg) { return FromCp936(GetLangText(Number, Arg)); }

} // namespace irt
