#pragma once
// What the About box states: the running program's version and build date, the
// date of the code data in use and the number of its code sets. Only real values:
// a date that is not known is left empty rather than guessed.

#include <cstdint>
#include <string>

namespace irt {

struct TAboutValues {
    std::string Version;   // "a.b.c.d"
    std::string BuildDate; // "dd/mm/yyyy"
    std::string DataDate;  // "dd/mm/yyyy": the installed update's, else the data file's own
    int32_t CodeSets = 0;  // code sets of the factory database
};

// The factory database must be loaded.
TAboutValues LoadAboutValues();
// "yyyy-mm-dd" of a file's last change; empty when it cannot be read.
std::string FileDateText(const std::string& Path);

} // namespace irt
