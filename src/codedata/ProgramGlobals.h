#pragma once
// Program-wide globals that every part reads without owning. The program folder
// AppPath lives in platform/AppPaths.h.

#include <string>

#include "codedata/InstallInfo.h"
#include "platform/AppPaths.h"

namespace irt {

// Base address of the update site; a file's address is UpdateBaseURL + "/" + name.
// Set once at start-up from the installation settings.
extern std::string UpdateBaseURL;
// Base address of the share and web server; set once at start-up.
extern std::string WebServerURL;
// Address of the code-database web service that clears shared downloads; set once
// at start-up.
extern std::string WebServiceURL;
// Identify the model of a memory image read from a remote (config.ini).
extern bool AutoIdentify;
// The administrator log-in of share service B has succeeded since start-up.
extern bool AdminLoggedIn;
// Characters left out of model names when building model search keys
// (config.ini [Config] ignore); empty until the main window reads the setting.
extern std::string IgnoreChars;
// The installation settings, filled at start-up (LoadInstallation).
extern TInstallInfo InstallInfo;

} // namespace irt
