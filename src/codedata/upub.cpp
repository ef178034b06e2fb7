/*
 * Defines program-wide globals: two URL strings, two flags and install information.
 */
#include "codedata/upub.h"

namespace irt {

std::string UpdateBaseURL;
std::string WebServerURL;
bool AutoIdentify = false;
bool AdminLoggedIn = false;
TInstallInfo InstallInfo;

} // namespace irt
