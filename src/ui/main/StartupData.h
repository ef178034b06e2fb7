#pragma once
// What the program loads before its first window: the language, the installation
// settings and the data files every window needs, in that order.

#include <string>

namespace irt {

// Language and installation settings (AppPath must be set).
void LoadStartupSettings();

// Loads the protocol library (with the user's own protocols), the factory code
// database, the user's code database, the key names and the search settings. Empty when the program may
// go on, else the message that ends it ("Error founded:remote.db:2").
std::string LoadStartupData();

} // namespace irt
