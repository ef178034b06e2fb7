/*
 * Maps each failure kind to a numbered UI text, appends the detail in brackets when one is given,
 * and sorts a non-2xx status into NotFound or Refused.
 */
#include "online/HttpFailure.h"

#include "codedata/UiTexts.h"

namespace irt {

int32_t HttpFailureTextNumber(THttpFailure Kind) {
    switch (Kind) {
    case THttpFailure::Unreachable: return 266;
    case THttpFailure::TimedOut: return 267;
    case THttpFailure::NotFound: return 268;
    case THttpFailure::Refused: return 269;
    case THttpFailure::TooLong: return 270;
    case THttpFailure::Cancelled: return 271;
    case THttpFailure::Other: break;
    }
    // Other falls through to here, and so does any value outside the listed kinds.
    return 272;
}

std::string HttpFailureText(THttpFailure Kind, const std::string& Detail) {
    std::string text = GetLangText(HttpFailureTextNumber(Kind));
    return Detail.empty() ? text : text + " (" + Detail + ")";
}

THttpFailure HttpStatusFailure(long Status) {
    return Status == 404 || Status == 410 ? THttpFailure::NotFound : THttpFailure::Refused;
}

} // namespace irt
