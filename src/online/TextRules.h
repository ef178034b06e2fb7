#pragma once
// How replies of the services are judged and texts tidied, in one place.

#include <string>
#include <string_view>

#include "protocol/DurationText.h" // TrimBlanks

namespace irt {

// A service-B or web-service success: exactly "ok", trailing white space allowed
// (a line break after it is still the same answer).
bool IsExactOk(std::string_view Reply);

} // namespace irt
