// The update's steps on downloaded bytes: a list planned against recorded dates,
// one downloaded file checked and installed, a program update's signature
// checked. Only a shipped data name that passes its loader's check is installed,
// byte for byte, and nothing unsigned passes as signed.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "FuzzSupport.h"
#include "online/UpdateInstall.h"
#include "online/UpdateList.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static bool ready = [] {
        irt::AppPath = irt::fuzz::ScratchFolder() + "app/";
        irt::UserDataPath = irt::fuzz::ScratchFolder() + "data/";
        irt::UserConfigPath = irt::fuzz::ScratchFolder() + "config/";
        irt::TPublicKey key{};
        key[0] = 1;
        irt::SetUpdatePublicKey(key);
        return true;
    }();
    (void)ready;
    irt::fuzz::FuzzInput in(Data, Size);
    // The list step.
    std::string list = in.Text();
    irt::TUpdatePlan plan = irt::PlanUpdate(list, [](const std::string&) { return std::string(); });
    FUZZ_CHECK(plan.Files.size() <= irt::MaxUpdateFiles);
    for (const irt::TUpdateFile& f : plan.Files) FUZZ_CHECK(plan.ProgramUpdate || !irt::ShippedDataName(f.Name).empty());

    // The install step: one file under a shipped name, or under one of the user's.
    constexpr size_t shipped = std::size(irt::ShippedDataNames);
    size_t pick = in.U8() % (shipped + 1);
    std::string name = pick < shipped ? irt::ShippedDataNames[pick] : "MyDatabase.dat";
    std::string file = in.Take(in.Left());
    irt::Bytes bytes(file.begin(), file.end());
    std::string folder = irt::UpdateFolder();
    FUZZ_CHECK(!folder.empty());
    FUZZ_CHECK(irt::WriteFileAtomic(folder + name, bytes));
    std::string target = irt::UserDataPath + "data/" + name;
    std::error_code ec;
    std::filesystem::remove(target, ec);
    irt::TInstallReport report = irt::InstallUpdateFiles({{name, "d", true}});
    if (!report.Installed.empty()) {
        FUZZ_CHECK(pick < shipped);
        irt::Bytes kept;
        FUZZ_CHECK(irt::ReadWholeFile(target, kept, size_t(64) << 20) && kept == bytes);
    } else {
        FUZZ_CHECK(!irt::IsRegularFile(target));
    }

    // The program update's check: the same bytes as a setup and its signature.
    std::string version;
    irt::Bytes half(bytes.begin(), bytes.begin() + ptrdiff_t(bytes.size() / 2));
    irt::Bytes rest(bytes.begin() + ptrdiff_t(bytes.size() / 2), bytes.end());
    FUZZ_CHECK(irt::CheckSignedSetup(half, rest, irt::UpdatePublicKey(), version) != irt::TSetupCheck::Good);
    return 0;
}
