#pragma once
// What a print template's fields show, and which template a model prints with.
// No Qt: the print road hands the field callback to the plug-in.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codedata/CodeSet.h"

namespace irt {

struct TPrintSettings {
    std::string Company, Address, Contact; // [Print] of "data\print.ini"
    std::string ModelName;                 // the status bar's model text
};

// The text of one field; empty for a name it does not know or whose numbers are
// not decimal digits (never an exception across the plug-in boundary).
std::string PrintFieldText(const TCurrCodeInfo& Info, const TPrintSettings& Settings, std::string_view FieldName);

// Copies the text with its terminating zero into a buffer of Size bytes (at most
// 255 characters); nothing when the buffer is missing or empty.
void CopyFieldText(const std::string& Text, char* Buffer, int32_t Size);

// The built-in sheet, line by line (code page 936): the model and the header,
// then for every page its name, brand and model and the names the user gave its
// assigned keys (the key's own name where the slot has none). An empty string
// stands for a blank line.
std::vector<std::string> PrintSheetLines(const TCurrCodeInfo& Info, const TPrintSettings& Settings);

// A model name as part of a file name: no path separators, no dots leading out.
std::string TemplateNamePart(std::string_view ModelName);

// The template of the model: "pm" + name + ".frf" in OwnFolder (the user's),
// made from the four- or six-page base of BaseFolder on first use; nullopt when
// there is no template at all.
std::optional<std::string> GetPrintTemplate(const std::string& BaseFolder, const std::string& OwnFolder,
                                            std::string_view ModelName, int32_t PageCount);

} // namespace irt
