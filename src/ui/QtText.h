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
// Text Number with its first "%s" filled by a text Qt holds whole, such as a file
// path with letters code page 936 lacks.
inline QString LangTextWith(int32_t Number, const QString& Arg) {
    QString text = LangText(Number);
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    return at < 0 ? text : text.replace(at, 2, Arg);
}

} // namespace irt
