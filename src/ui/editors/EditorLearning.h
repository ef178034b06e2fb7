#pragma once
// Which library protocol a signal learned in the code editor gets: the signal is
// identified as everywhere else, then the editor's rules choose among several
// matches. The decoder settings the searches change are restored afterwards.

#include <cstdint>

#include "protocol/SignalSearch.h"

namespace irt {

struct TEditorLearned {
    int32_t Chosen = -1; // position in Results; -1 when nothing matched (or the search failed)
    TMyParamsListArr Results;
};

// RowProtocol: the library index of the current row's key (-1 none). LastLearned
// is the editor's memory of the last ambiguous choice, updated here.
TEditorLearned LearnEditorKey(const UserStrArray& Wave, int32_t Carrier, int32_t RowProtocol, int32_t& LastLearned);

} // namespace irt
