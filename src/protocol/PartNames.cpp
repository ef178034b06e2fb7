#include "protocol/PartNames.h"

namespace irt {

const std::array<const char*, PartNameCount> PartNamesChinese = {
    "\xD2\xFD\xB5\xBC\xC2\xEB", // leader code
    "\xD3\xC3\xBB\xA7\xC2\xEB", // user code
    "\xCA\xFD\xBE\xDD\xC2\xEB", // data code
    "\xBF\xD8\xD6\xC6\xC2\xEB", // control code
    "\xB7\xAD\xD7\xAA\xC2\xEB", // turn code
    "\xD0\xA3\xD1\xE9\xC2\xEB", // verify code
    "\xB7\xD6\xB8\xEE\xC2\xEB", // cut code
    "\xBD\xE1\xCA\xF8\xC2\xEB", // stop code
    "\xB9\xCC\xB6\xA8\xC2\xEB", // fix code
    "\xB7\xB4\xC2\xEB",         // inverse
    "\xCD\xAC\xC2\xEB",         // same
    "\xCE\xC2\xB6\xC8",         // temperature
    "\xBF\xAA\xB9\xD8",         // power
    "\xC4\xA3\xCA\xBD",         // mode
    "\xB7\xE7\xCF\xF2",         // wind direction
    "\xB7\xE7\xC1\xBF",         // air flow
    "\xD2\xFD\xB5\xBC\xD6\xA1", // leader frame
    "\xD3\xC3\xBB\xA7\xD6\xA1", // user frame
    "\xCA\xFD\xBE\xDD\xD6\xA1", // data frame
    "\xD6\xD8\xB8\xB4\xD6\xA1", // repeat frame
    "\xBD\xE1\xCA\xF8\xD6\xA1", // end frame
};

const std::array<const char*, PartNameCount> PartNamesEnglish = {
    "Leader code", "User code", "Data code", "Control code", "Turn code", "Verify code",
    "Cut code",    "Stop code", "Fix code",  "R.",           "S.",        "Temp.",
    "Power",       "Mode",      "Wind-direction", "Air-Flow", "Leader Frame", "User Frame",
    "Data Frame",  "Repeat Frame", "End Frame",
};

const std::array<const char*, SpanSuffixCount> SpanSuffixesChinese = {
    "-\xCF\xE0\xCD\xAC\xD6\xA1", // "-same frame"
    "-\xB7\xB4\xC2\xEB\xD6\xA1", // "-inverse frame"
    "@\xB7\xB4\xC2\xEB",         // "@inverse"
    "@\xCD\xAC\xC2\xEB",         // "@same"
};

const std::array<const char*, SpanSuffixCount> SpanSuffixesEnglish = {"-SF", "-RF", "@R", "@S"};

std::string TranslatePartNameFor(std::string_view Name, uint32_t LangId) {
    std::string s(Name);
    if (LangId == 2052) return s;
    for (size_t i = 0; i < PartNameCount; ++i) {
        std::string_view zh = PartNamesChinese[i];
        size_t pos = s.find(zh);
        if (pos != std::string::npos) s.replace(pos, zh.size(), PartNamesEnglish[i]);
    }
    return s;
}

std::string TranslatePartName(std::string_view Name) { return TranslatePartNameFor(Name, LocaleLangId); }

namespace {

// Name with its suffix in English: a whole suffix wherever it stands, or, at the
// end, the start of one that a span name's length cut off (at least its sign and
// first character).
std::string englishSuffix(std::string Name) {
    for (size_t i = 0; i < SpanSuffixCount; ++i) {
        const std::string_view zh = SpanSuffixesChinese[i];
        if (size_t at = Name.find(zh); at != std::string::npos) return Name.replace(at, zh.size(), SpanSuffixesEnglish[i]);
    }
    for (size_t i = 0; i < SpanSuffixCount; ++i) {
        const std::string_view zh = SpanSuffixesChinese[i];
        for (size_t n = zh.size() - 1; n >= 3; --n)
            if (Name.size() >= n && std::string_view(Name).substr(Name.size() - n) == zh.substr(0, n))
                return Name.replace(Name.size() - n, n, SpanSuffixesEnglish[i]);
    }
    return Name;
}

} // namespace

std::string TranslateSpanName(std::string_view Name, uint32_t LangId) {
    if (LangId == LocaleLangId) return std::string(Name);
    return TranslatePartNameFor(englishSuffix(std::string(Name)), LangId);
}

} // namespace irt
