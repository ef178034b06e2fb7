#pragma once
// Small routines shared across the program: integer settings, hexadecimal text,
// date text, the program's version and the remembered-value store (registry).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/UserRegistry.h" // WriteRegString, ReadRegString

namespace irt {

// Integer from "config.ini" (the user's copy, else the shipped one); 0 when
// missing or not an integer.
int32_t ReadConfigInt(std::string_view Section, std::string_view Key);

// Each byte as two upper-case hexadecimal digits (" -." gives "202D2E").
std::string StrToHexText(std::string_view Text);
// Bytes from consecutive pairs of hexadecimal digits; an odd last digit is
// ignored. At the first pair that is not hexadecimal the result is "-. ".
std::string HexTextToStr(std::string_view Text);

// "2016-11-15" (exactly three parts between "-") gives "15/11/2016"; any other
// text comes back unchanged.
std::string DashDateToSlashDate(std::string_view Text);

// "a.b.c.d" of the program file; empty for a file that does not exist or carries
// no version (only the program itself carries one).
std::string GetFileVersionText(const std::string& FileName);

} // namespace irt
