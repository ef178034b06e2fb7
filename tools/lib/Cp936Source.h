#pragma once
// Readable sources kept in UTF-8 (such as the UI texts) and shipped as code page
// 936 bytes, the form the program keeps text in.

#include <string>
#include <string_view>

namespace irt {

// Text in code page 936, line by line; a leading byte-order mark is dropped.
// False with a message naming the first line that is not UTF-8 or holds a
// character code page 936 lacks.
bool Utf8SourceToCp936(std::string_view Text, const std::string& Source, std::string& Out, std::string& Error);
bool ConvertUtf8SourceToCp936(const std::string& SourcePath, const std::string& DestPath, std::string& Error);

} // namespace irt
