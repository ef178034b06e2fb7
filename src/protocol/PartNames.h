#pragma once
// Names of code parts, frames and air-conditioner fields used in protocol trees.
// The Chinese names are code page 936 bytes.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace irt {

constexpr size_t PartNameCount = 21;
extern const std::array<const char*, PartNameCount> PartNamesChinese;
extern const std::array<const char*, PartNameCount> PartNamesEnglish;

// Locale of simplified Chinese; while it is this value, part names stay Chinese.
constexpr uint32_t LocaleLangId = 2052;

// What the engine adds to the name of a frame or element that repeats another:
// same frame, inverse frame, inverse element, same element.
constexpr size_t SpanSuffixCount = 4;
extern const std::array<const char*, SpanSuffixCount> SpanSuffixesChinese;
extern const std::array<const char*, SpanSuffixCount> SpanSuffixesEnglish;

std::string TranslatePartName(std::string_view Name);
// The same for a given locale: the first occurrence of each Chinese word, row by
// row, is replaced by its English word unless the locale is 2052.
std::string TranslatePartNameFor(std::string_view Name, uint32_t LangId);

// A waveform span's name as shown in a language of locale LangId: unchanged for
// 2052; else its suffix (also one cut short at the name's end) and its part words
// in English. For display only: stored names keep the library's locale.
std::string TranslateSpanName(std::string_view Name, uint32_t LangId);

} // namespace irt
