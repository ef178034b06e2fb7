#pragma once
// Numbered UI texts: text n of the current language from "data\Language.ini".
// The file is data an update may replace, so a text is never used as a printf
// format: its one "%s" is filled in with SubstituteText.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/IrTypes.h"

namespace irt {

// The UI language, 1-based.
extern std::atomic<uint8_t> LanguageNumber;

// The code editor's question whether to save a changed code set (%s: "M" and the
// record number). Text 61 says that a test packet is too large.
inline constexpr int32_t CodeEditorSaveQuestionText = 130;

// The text every number gives while "data\Language.ini" is missing.
inline constexpr const char* MissingLanguageFileText = "error in language.ini";

// Text Number of section LanguageNumber, key "con_str" + the number in at least
// three digits; a blank text of another language than 1 comes from section "1".
// Returned untrimmed. The file is read on the first call that finds it and kept;
// while it is missing every call looks for it again. Safe from any thread.
std::string GetLangText(int32_t Number);
// Forgets the kept file, so that the next call reads it anew.
void ReleaseLangTexts();

// Text with its first "%s" replaced by Arg; a text without one comes back as it is.
std::string SubstituteText(std::string_view Text, std::string_view Arg);
// GetLangText(Number) with its "%s" filled in.
std::string GetLangText(int32_t Number, std::string_view Arg);

// Number of languages "Data\Language.sil" lists; 0 when it is missing.
int32_t GetLanguageCount();
// The language names as written in the current language (list untouched when
// "Data\Language.sil" is missing).
void GetLanguageNames(TStrArray& Names);
// The language config.ini asks for: [Config] lang, or 1 when that is 0 or below,
// or beyond the languages listed.
uint8_t ConfiguredLanguageNumber();

} // namespace irt
