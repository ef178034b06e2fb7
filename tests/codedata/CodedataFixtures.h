#pragma once
// Shared fixtures of the code-data tests: a private program folder, a small
// protocol catalog, and model records built in code.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "codedata/CodeSet.h"
#include "codedata/FactoryDatabase.h"
#include "codedata/KeyAliases.h"
#include "codedata/KeyNameSets.h"
#include "codedata/ModelFile.h"
#include "protocol/ProtocolLibrary.h"
#include "platform/AsciiCase.h"
#include "platform/AppPaths.h"

namespace irt::test {

// A program folder of its own with a "data" folder, set as AppPath for the
// test's lifetime, and the user's folders beside it ("user/" as UserDataPath,
// "config/" as UserConfigPath, both made on first write); the code-data globals
// start empty and are emptied again.
class ProgramFolder {
public:
    ProgramFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("irt_codedata_") + info->test_suite_name() + "_" + info->name() + "_" +
                           std::to_string(getpid());
        for (char& c : name)
            if (c == '/') c = '_';
        base_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(base_);
        std::filesystem::create_directories(base_ / "data");
        savedAppPath_ = AppPath;
        savedUserDataPath_ = UserDataPath;
        savedUserConfigPath_ = UserConfigPath;
        AppPath = base_.string() + "/";
        UserDataPath = (base_ / "user").string() + "/";
        UserConfigPath = (base_ / "config").string() + "/";
        resetGlobals();
    }
    ~ProgramFolder() {
        resetGlobals();
        AppPath = savedAppPath_;
        UserDataPath = savedUserDataPath_;
        UserConfigPath = savedUserConfigPath_;
        std::error_code ec;
        std::filesystem::remove_all(base_, ec);
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    std::string root() const { return base_.string() + "/"; }
    // Real path of a file in the data folder.
    std::string data(const std::string& name) const { return (base_ / "data" / name).string(); }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream(data(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
    }
    void writeText(const std::string& name, const std::string& text) const {
        std::ofstream(data(name), std::ios::binary) << text;
    }
    std::vector<uint8_t> read(const std::string& name) const {
        std::ifstream in(data(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(data(name)); }
    // No temporary files left behind by atomic writes.
    size_t fileCount() const { return countFiles(base_ / "data"); }

    // The same for the user's copies in "user/data".
    std::string userData(const std::string& name) const { return (base_ / "user" / "data" / name).string(); }
    std::vector<uint8_t> readUser(const std::string& name) const {
        std::ifstream in(userData(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    void writeUser(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::filesystem::create_directories(base_ / "user" / "data");
        std::ofstream(userData(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                              static_cast<std::streamsize>(bytes.size()));
    }
    bool userExists(const std::string& name) const { return std::filesystem::exists(userData(name)); }
    size_t userFileCount() const { return countFiles(base_ / "user" / "data"); }

private:
    static size_t countFiles(const std::filesystem::path& folder) {
        size_t n = 0;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++n;
        return n;
    }
    static void resetGlobals() {
        ForgetModelFile();
        KeyAliases.clear();
        KeyNameSets.clear();
        CurrCodeInfo = TCurrCodeInfo{};
        FreeProtocolList(ProtocolLibrary);
        FactoryDb = TFactoryDatabase{};
    }
    std::filesystem::path base_;
    std::string savedAppPath_;
    std::string savedUserDataPath_;
    std::string savedUserConfigPath_;
};

// The little-endian 32-bit value at At of a written file.
inline int32_t ReadI32At(const std::vector<uint8_t>& Bytes, size_t At) {
    return int32_t(uint32_t(Bytes[At]) | uint32_t(Bytes[At + 1]) << 8 | uint32_t(Bytes[At + 2]) << 16 |
                   uint32_t(Bytes[At + 3]) << 24);
}

// Fills the protocol library with bare protocols of these (PID, name) pairs.
inline void InstallCatalog(std::vector<std::pair<std::string, std::string>> entries) {
    FreeProtocolList(ProtocolLibrary);
    for (const auto& [pid, name] : entries) {
        TProtocolEntry e;
        TProtocolRootRec root;
        root.PID = pid;
        root.Name = name;
        e.View->Root->SetData(root);
        ProtocolLibrary.Append(std::move(e));
    }
}

struct KeySpec {
    std::string Name;
    uint8_t Code;
    int16_t KeyId; // stored as key index KeyId + 1
    uint8_t Disabled = 0;
    uint8_t KeyType = 0;
};

inline TMyModelRecord MakeModel(int32_t Id, const char* Name, uint8_t Family, std::vector<const char*> Pages,
                                std::vector<KeySpec> Keys) {
    TMyModelRecord m;
    m.ModelId = Id;
    m.ModelName = Name;
    m.UsbFamily = Family;
    m.PageCount = static_cast<uint8_t>(Pages.size());
    for (size_t i = 0; i < Pages.size() && i < ModelPageNameCount; ++i) m.PageNames[i] = Pages[i];
    m.KeyCount = static_cast<uint8_t>(Keys.size());
    for (size_t i = 0; i < Keys.size(); ++i) {
        TModelKey& k = m.Keys[i];
        k.Name = Keys[i].Name;
        k.KeyCode = Keys[i].Code;
        k.KeyIndex = static_cast<int16_t>(Keys[i].KeyId + 1);
        k.Disabled = Keys[i].Disabled;
        k.KeyType = Keys[i].KeyType;
    }
    return m;
}

// A model of N keys named K1..KN with codes 1..N and key ids 0..N-1.
inline TMyModelRecord MakeNumberedModel(int32_t Id, uint8_t Family, size_t N, std::vector<const char*> Pages = {"TV"}) {
    std::vector<KeySpec> keys;
    for (size_t i = 0; i < N; ++i)
        keys.push_back({"K" + std::to_string(i + 1), static_cast<uint8_t>(i + 1), static_cast<int16_t>(i)});
    return MakeModel(Id, ("Model " + std::to_string(Id)).c_str(), Family, std::move(Pages), std::move(keys));
}

} // namespace irt::test
