/*
 * Fills the program's globals at start. LoadStartupSettings sets the language and installation;
 * LoadStartupData loads the data files and stops at the first required file that fails, returning
 * its message.
 */
#include "ui/main/StartupData.h"

#include "codedata/FactoryDatabase.h"
#include "codedata/InstallInfo.h"
#include "codedata/KeyNameSets.h"
#include "codedata/ProgramGlobals.h"
#include "codedata/UiTexts.h"
#include "codedata/UserDatabase.h"
#include "platform/AppPaths.h"
#include "protocol/ProtocolLibrary.h"
#include "ui/dialogs/ConfigureValues.h"

namespace irt {

void LoadStartupSettings() {
    LanguageNumber = ConfiguredLanguageNumber();
    LoadInstallation();
}

std::string LoadStartupData() {
    IgnoreChars.clear();
    if (LoadProtocolLibrary(ResolveUserReadPath("data\\sys02.lib"), ProtocolLibrary) != 0) return "Error founded:sys02.lib";
    // The user's protocol library is appended without a result check, so its absence does not stop
    // the start.
    AppendProtocolLibrary(ResolveUserReadPath("data\\MyProtocol.lib"), ProtocolLibrary);
    if (FactoryDb.LoadKeysData(ResolveUserReadPath("data\\keysData.rif")) != 0) return "Error founded:keysData.rif";
    // remote.db's nonzero result code is appended after a colon.
    if (int32_t c = FactoryDb.LoadRemoteDb(ResolveUserReadPath("data\\remote.db")); c != 0)
        return "Error founded:remote.db:" + std::to_string(c);
    LoadMyDbIndex(MyDbIndex);
    LoadKeyNameSets(AppPath);
    LoadSearchSettings();
    return {};
}

} // namespace irt
