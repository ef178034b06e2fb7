#pragma once
// The print plug-in's interface: a shared library in the program's own plug-in
// folder with two C entry points, printing a sheet from a template with a field
// callback, and its template editor. Plug-ins include this header.

#include <cstdint>

extern "C" {
// Fills Text (TextSize bytes with its zero) with the field's text; a Request of
// -1 asks for nothing. Always returns -1.
typedef int32_t (*IrtPrintFieldCallback)(void* Object, const char* FieldName, char* Text, int32_t TextSize,
                                         int32_t* Request);
// Prints a sheet from the template file; 0 when printed.
typedef int32_t (*IrtPrintSheetEntry)(const char* TemplateFile, IrtPrintFieldCallback Field, void* Object);
// Opens the template editor on the file.
typedef int32_t (*IrtEditTemplateEntry)(const char* TemplateFile);
}

namespace irt {
inline constexpr const char* PrintPluginName = "irtprint";
inline constexpr const char* PrintSheetEntryName = "IrtPrintSheet";
inline constexpr const char* EditTemplateEntryName = "IrtEditTemplate";
} // namespace irt
