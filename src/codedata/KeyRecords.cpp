/*
 * Fills a key's parameter array from decoded parameters; parameters beyond eight are dropped.
 */
#include "codedata/KeyRecords.h"

namespace irt {

TKeyParams SettableParams(const TTrueParaArray& Params) {
    TKeyParams out{};
    size_t n = 0;
    for (const TTrueParaItem& p : Params)
        if (!p.OnRequest && n < KeyParamCount) out[n++] = p.Value;
    return out;
}

} // namespace irt
