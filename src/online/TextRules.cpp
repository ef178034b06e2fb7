/*
 * Ignores trailing space, tab, CR and LF only, so "ok\r\n" passes while " ok" and "OK" fail.
 */
#include "online/TextRules.h"

namespace irt {

bool IsExactOk(std::string_view Reply) {
    size_t e = Reply.size();
    while (e > 0 && (Reply[e - 1] == ' ' || Reply[e - 1] == '\r' || Reply[e - 1] == '\n' || Reply[e - 1] == '\t')) --e;
    return Reply.substr(0, e) == "ok";
}

} // namespace irt
