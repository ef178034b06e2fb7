#pragma once
// The readable source of the shipped remote models (data-src/models.txt) and
// its conversion into a model file.

#include <string>
#include <string_view>

#include "codedata/ModelFile.h"

namespace irt {

// False with a message naming the line when the text is not a valid model list.
bool ParseModelsText(std::string_view Text, TMyModelRecords& Models, std::string& Error);
// The model file (current layout) of a models text.
bool BuildModelFileFromText(std::string_view Text, Bytes& File, std::string& Error);
// Reads a models text file and writes the model file.
bool ConvertModelsSource(const std::string& SourcePath, const std::string& DestPath, std::string& Error);

} // namespace irt
