/*
 * Holds the program-wide settings; strings start empty and flags false until start-up sets them.
 */
#include "codedata/ProgramGlobals.h"

namespace irt {

std::string UpdateBaseURL;
std::string WebServerURL;
std::string IgnoreChars;
std::string WebServiceURL;
bool AutoIdentify = false;
bool AdminLoggedIn = false;
TInstallInfo InstallInfo;

} // namespace irt
