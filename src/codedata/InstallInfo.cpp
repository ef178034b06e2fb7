/*
 * Reads "install.ini" into the installation record and the server list, then picks the addresses
 * the program uses. LoadInstallInfo fills every field whether or not the file could be read,
 * cutting texts to their field sizes and turning out-of-range numbers into 0. ChooseWebServerURL
 * then picks one share server. LoadInstallation stores the results in the program's globals.
 */
#include "codedata/InstallInfo.h"

#include "codedata/ProgramGlobals.h"
#include "platform/AppPaths.h"
#include "platform/AsciiCase.h"
#include "platform/IniFile.h"

namespace irt {

namespace {

constexpr const char* InstallSection = "Install";
constexpr const char* ServerSection = "Servers";

// Shortens a text to at most size characters; shorter texts are returned unchanged.
std::string cut(std::string s, size_t size) {
    if (s.size() > size) s.resize(size);
    return s;
}

std::string address(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

// Maps anything outside 0..max to 0. For example, a GuestType of 70000 or -1 becomes 0, because
// neither fits 0..0xFFFF.
template <class T>
T inRange(int32_t v, int32_t max) {
    return v >= 0 && v <= max ? T(v) : T(0);
}

} // namespace

bool LoadInstallInfo(const std::string& FileName, TInstallInfo& Info, TInstallServers& Servers) {
    IniDocument doc;
    bool ok = IniFile::Load(FileName, doc);
    auto text = [&](const char* section, const char* key) { return doc.ReadString(section, key, ""); };
    // The record is reset first, so fields from an earlier load never survive a failed read.
    Info = TInstallInfo{};
    Info.GuestType = inRange<uint16_t>(doc.ReadInteger(InstallSection, "GuestType", 0), 0xFFFF);
    Info.UpdateURL = cut(address(text(InstallSection, "UpdateURL")), TInstallInfo::UpdateURLSize);
    Info.OwnerName = cut(text(InstallSection, "OwnerName"), TInstallInfo::OwnerNameSize);
    Info.EditionFlag = inRange<uint8_t>(doc.ReadInteger(InstallSection, "Edition", 0), 0xFF);
    Info.OwnerLine = cut(text(InstallSection, "OwnerLine"), TInstallInfo::OwnerLineSize);
    Info.WebAddress = cut(text(InstallSection, "WebAddress"), TInstallInfo::WebAddressSize);
    Info.EMail = cut(text(InstallSection, "EMail"), TInstallInfo::EMailSize);
    Servers.FixedOwnerName = text(ServerSection, "FixedOwnerName");
    Servers.OwnerServer = address(text(ServerSection, "OwnerServer"));
    Servers.EditionServer = address(text(ServerSection, "EditionServer"));
    Servers.DefaultServer = address(text(ServerSection, "DefaultServer"));
    Servers.WebServiceServer = address(text(ServerSection, "WebServiceServer"));
    return ok;
}

std::string ChooseWebServerURL(const TInstallInfo& Info, const TInstallServers& Servers) {
    if (!Servers.FixedOwnerName.empty() && EqualsNoCaseAscii(Info.OwnerName, Servers.FixedOwnerName))
        return Servers.OwnerServer;
    if (Info.EditionFlag != 0) return Servers.EditionServer;
    return Servers.DefaultServer;
}

bool LoadInstallation() {
    TInstallServers servers;
    bool ok = LoadInstallInfo(ResolveAppPath("install.ini"), InstallInfo, servers);
    WebServerURL = ChooseWebServerURL(InstallInfo, servers);
    UpdateBaseURL = InstallInfo.UpdateURL;
    // An empty web-service server leaves WebServiceURL empty instead of producing a bare
    // "/WebService.asmx".
    WebServiceURL = servers.WebServiceServer.empty() ? std::string() : servers.WebServiceServer + "/WebService.asmx";
    return ok;
}

} // namespace irt
