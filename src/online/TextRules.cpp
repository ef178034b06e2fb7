#include "online/TextRules.h"

namespace irt {

std::string TrimBlanks(std::string_view Text) {
    size_t b = 0, e = Text.size();
    while (b < e && static_cast<unsigned char>(Text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(Text[e - 1]) <= ' ') --e;
    return std::string(Text.substr(b, e - b));
}

bool IsExactOk(std::string_view Reply) {
    size_t e = Reply.size();
    while (e > 0 && (Reply[e - 1] == ' ' || Reply[e - 1] == '\r' || Reply[e - 1] == '\n' || Reply[e - 1] == '\t')) --e;
    return Reply.substr(0, e) == "ok";
}

} // namespace irt
