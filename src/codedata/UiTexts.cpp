/*
 * Looks up numbered UI texts in the language file under one lock, reading the file on first need
 * and keeping it until ReleaseLangTexts drops it. A text comes from the section of LanguageNumber,
 * with section 1 standing in for blank texts; the language count and names come from the language
 * list.
 */
#include "codedata/UiTexts.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#include "codedata/FormTranslation.h"
#include "codedata/SharedRoutines.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "protocol/DurationText.h"

namespace irt {

std::atomic<uint8_t> LanguageNumber{1};

namespace {

std::mutex textLock;
std::unique_ptr<IniDocument> textFile;

std::string textKey(int32_t Number) {
    char key[24];
    // Negating through long long keeps the lowest int32 from overflowing: 7 gives "con_str007", -5
    // gives "con_str-005", 1234 gives "con_str1234".
    std::snprintf(key, sizeof key, "con_str%s%03lld", Number < 0 ? "-" : "",
                  Number < 0 ? -static_cast<long long>(Number) : static_cast<long long>(Number));
    return key;
}

// The kept file, read now when it is not kept yet; nullptr while it is missing.
const IniDocument* openTextFile() {
    // The caller holds textLock. A failed load leaves textFile empty, so the next call tries
    // again.
    if (textFile) return textFile.get();
    std::string file = ResolveUserReadPath("data\\Language.ini");
    auto doc = std::make_unique<IniDocument>();
    if (!IniFile::Load(file, *doc)) return nullptr;
    textFile = std::move(doc);
    return textFile.get();
}

} // namespace

std::string GetLangText(int32_t Number) {
    std::lock_guard lock(textLock);
    const IniDocument* doc = openTextFile();
    if (!doc) return MissingLanguageFileText;
    const std::string key = textKey(Number);
    // Read once, so the section and the fallback test agree even if another thread changes the
    // language meanwhile.
    const uint8_t lang = LanguageNumber;
    std::string text = doc->ReadString(std::to_string(lang), key, "");
    if (TrimBlanks(text).empty() && lang != 1) text = doc->ReadString("1", key, "");
    return text;
}

void ReleaseLangTexts() {
    std::lock_guard lock(textLock);
    textFile.reset();
}

std::string SubstituteText(std::string_view Text, std::string_view Arg) {
    std::string out(Text);
    // Only the first "%s" is replaced, and Arg goes in as it stands: "Save %s?" with "M12" gives
    // "Save M12?".
    size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, Arg);
    return out;
}

std::string GetLangText(int32_t Number, std::string_view Arg) { return SubstituteText(GetLangText(Number), Arg); }

int32_t GetLanguageCount() {
    TStrArray names;
    LoadLanguageNames(AppPath, names);
    return int32_t(names.size());
}

void GetLanguageNames(TStrArray& Names) { LoadLocalLanguageNames(AppPath, int32_t(LanguageNumber) - 1, Names); }

uint8_t ConfiguredLanguageNumber() {
    // Judged on the whole number: a value such as 258 must not wrap into range.
    int32_t n = ReadConfigInt("Config", "lang");
    // With the language list missing the count is 0, so every value falls back to 1.
    return n <= 0 || n > GetLanguageCount() || n > 255 ? 1 : uint8_t(n);
}

} // namespace irt
