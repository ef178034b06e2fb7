// An installed update takes effect at the next start: the start-up loading reads
// every shipped data file through the user's copy first.

#include <gtest/gtest.h>

#include <filesystem>

#include "UiFixtures.h"
#include "lib/LibraryWriter.h"
#include "lib/ModelFileWriter.h"
#include "codedata/FormTranslation.h"
#include "codedata/KeyNameSets.h"
#include "codedata/ModelFile.h"
#include "codedata/UiTexts.h"
#include "online/UpdateInstall.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "support/TempDir.h"
#include "ui/main/StartupData.h"

using namespace irt;
using namespace irt::test;

namespace {
// Copies the characters of s into a Bytes buffer one by one, so each literal below becomes file
// contents with no terminating zero.
Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }
} // namespace

TEST(StartupAfterUpdate, ReadsTheInstalledCopies) {
    TempDir dir;
    // The program, user-data and config paths point into the temporary folder, so the install and
    // the start-up loading below touch only files made by this test.
    ScopedValue<std::string> app{AppPath, dir.folder() + "app/"};
    ScopedValue<std::string> data{UserDataPath, dir.folder() + "data/"};
    ScopedValue<std::string> config{UserConfigPath, dir.folder() + "config/"};
    // KeyNameSets is wrapped with its own current value, as the paths are; LoadStartupData later
    // replaces it with the update's single set.
    ScopedValue<TKN_KeyNames> keyNames{KeyNameSets, KeyNameSets};
    namespace fs = std::filesystem;
    // The program's data folder gets every shipped file, so anything the update does not replace
    // is still found there at start-up.
    fs::create_directories(AppPath + "data");
    for (const char* name : ShippedDataNames)
        fs::copy_file(std::string(IRT_DATA_DIR) + "/" + name, AppPath + "data/" + name);

    // The update: a smaller protocol library, one key-name set, changed texts and
    // language names, a model file of one model.
    std::string folder = UpdateFolder();
    ASSERT_FALSE(folder.empty());
    TMyClientGsList shipped, smaller;
    ASSERT_EQ(LoadProtocolLibrary(AppPath + "data/sys02.lib", shipped), 0);
    // More than two protocols are needed so that the two-protocol library written below differs
    // from the shipped one, and the check for size 2 after start-up can only pass if the update
    // was read.
    ASSERT_GT(shipped.size(), 2u);
    smaller.Append(std::move(shipped[0]));
    smaller.Append(std::move(shipped[1]));
    ASSERT_TRUE(WriteLibraryFile(folder + "sys02.lib", smaller, LibraryFileOptions{}));
    FreeProtocolList(shipped);
    FreeProtocolList(smaller);
    ASSERT_TRUE(WriteFileAtomic(folder + "keyname.ini", B("[option]\ncount=1\n0=TV\n[TV]\n0=POWER\n")));
    ASSERT_TRUE(WriteFileAtomic(folder + "Language.ini", B("[1]\ncon_str003=Updated reading\n")));
    ASSERT_TRUE(WriteFileAtomic(folder + "Language.sil", B("[Language names]\nLanguage_1=Updated English\n")));
    ASSERT_TRUE(SaveModelFile(folder + "model.RMF", {MakeNumberedModel(0x77, 0, 3)}));
    std::vector<TUpdateFile> files;
    // All five written files go on the install list; the report must name five as installed, and
    // otherwise the first failure is printed.
    for (const char* name : {"sys02.lib", "keyname.ini", "Language.ini", "Language.sil", "model.RMF"})
        files.push_back({name, "new", true});
    TInstallReport report = InstallUpdateFiles(files);
    ASSERT_EQ(report.Installed.size(), 5u) << (report.Failed.empty() ? "" : report.Failed.front());

    // Loaded texts and the model file are dropped first, so the start-up loading reads the files
    // again instead of keeping what is already loaded.
    ReleaseLangTexts();
    ForgetModelFile();
    EXPECT_EQ(LoadStartupData(), "");
    // Each check matches one updated file: 2 protocols, 1 key-name set, text 3, the first language
    // name and a single model with id 0x77.
    EXPECT_EQ(ProtocolLibrary.size(), 2u);
    EXPECT_EQ(KeyNameSets.size(), 1u);
    EXPECT_EQ(GetLangText(3), "Updated reading");
    TStrArray names;
    ASSERT_TRUE(LoadLanguageNames(AppPath, names));
    EXPECT_EQ(names.at(0), "Updated English");
    TMyModelRecords models;
    ASSERT_TRUE(LoadModelRecords(models, true));
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0].ModelId, 0x77);

    // The update's texts and model are forgotten and the shipped protocol library is loaded again,
    // so later tests see the shipped protocols rather than this update's two.
    ReleaseLangTexts();
    ForgetModelFile();
    LoadShippedProtocols();
}
