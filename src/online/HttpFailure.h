#pragma once
// A failed request in the user's words: one sentence per kind of failure (a
// numbered UI text), with the network library's or the server's own detail
// behind it in brackets for whoever reports the fault.

#include <cstdint>
#include <string>

namespace irt {

enum class THttpFailure { Unreachable, TimedOut, NotFound, Refused, TooLong, Cancelled, Other };

// The UI text that words a kind of failure.
int32_t HttpFailureTextNumber(THttpFailure Kind);
// The sentence, then " (Detail)" when there is a detail.
std::string HttpFailureText(THttpFailure Kind, const std::string& Detail = {});
// The kind of a reply's HTTP status that is not 2xx.
THttpFailure HttpStatusFailure(long Status);

} // namespace irt
