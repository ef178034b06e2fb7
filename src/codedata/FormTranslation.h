#pragma once
// The form-translation file "Data\Language.sil": the list of UI languages and the
// lines that translate each form. Applying the lines to a form belongs to the user
// interface; this unit only reads the file and decides which lines apply. The file
// is opened anew for every use.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/IniFile.h"
#include "protocol/IrTypes.h"

namespace irt {

// The user's "Data\Language.sil" (an installed update), else the one below Path
// (the program folder).
std::string LanguageSilFile(const std::string& Path);

// Language names in list order: keys "Language_1", "Language_2", ... of section
// "Language names", up to the first missing or empty one. When the file is
// missing, Languages is left as it is and the result is false.
bool LoadLanguageNames(const std::string& Path, TStrArray& Languages);
// The same list as written in the language of 0-based index LangIndex (section
// "Language names_<LangIndex>"), falling back to LoadLanguageNames when that
// index is 0 or its section gives no name.
bool LoadLocalLanguageNames(const std::string& Path, int32_t LangIndex, TStrArray& Languages);

// The property lines to apply to form FormName for language LangIndex, in file
// order: those of section "<LangIndex>_<FormName>" when it has a line or LangIndex
// is 0, else those of "0_<FormName>"; lines with an empty value are left out.
// Empty when the file is missing.
std::vector<IniValue> FormTranslationLines(const std::string& Path, int32_t LangIndex, std::string_view FormName);

// The integer between the first "[" and the first "]"; -1 when either is missing,
// nothing lies between them, "]" comes first, or the text between is no integer.
int32_t ParseBracketIndex(std::string_view Text);

// Maximum number of parts SplitToStrArray gives; parts beyond it are dropped.
inline constexpr size_t MaxSplitParts = 1024;
// The trimmed text split at Separator: blank text gives no parts, inner empty
// parts remain, a blank last part is dropped.
TStrArray SplitToStrArray(std::string_view Text, char Separator);

} // namespace irt
