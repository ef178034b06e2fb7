#pragma once
// The installation settings: what an installer decides for this copy of the
// program. They are read from "install.ini" beside the program at start-up.

#include <cstddef>
#include <cstdint>
#include <string>

namespace irt {

struct TInstallInfo {
    static constexpr size_t UpdateURLSize = 63;
    static constexpr size_t OwnerNameSize = 8;
    static constexpr size_t OwnerLineSize = 64;
    static constexpr size_t WebAddressSize = 32;
    static constexpr size_t EMailSize = 33;

    uint16_t GuestType = 0;  // sent to the share services
    std::string UpdateURL;   // base address of the update site
    std::string OwnerName;   // owner of the share-service-B database
    uint8_t EditionFlag = 0; // non-zero: downloads need no web-service clearance
    std::string OwnerLine;   // About box lines, shown when not blank
    std::string WebAddress;
    std::string EMail;
};

// The share and web server addresses an installation may use, and the owner
// name that selects the first.
struct TInstallServers {
    std::string FixedOwnerName;
    std::string OwnerServer;
    std::string EditionServer;
    std::string DefaultServer;
    // Base address of the code-database web service (its "/WebService.asmx").
    std::string WebServiceServer;
};

// Reads an installation file. A missing file or key leaves the field at its
// default; texts are cut to their field sizes, numbers out of range read as 0, and
// trailing "/" of addresses are dropped (callers append "/" + a name).
// False when the file cannot be read.
bool LoadInstallInfo(const std::string& FileName, TInstallInfo& Info, TInstallServers& Servers);

// The owner server when the owner name equals the fixed owner name (ASCII letter
// case ignored; an empty fixed name matches nothing), else the edition server when
// the edition flag is set, else the default server.
std::string ChooseWebServerURL(const TInstallInfo& Info, const TInstallServers& Servers);

// Start-up: loads AppPath "install.ini" into InstallInfo and sets WebServerURL and
// UpdateBaseURL and WebServiceURL from it. False when the file cannot be read (the globals then hold
// the defaults: no addresses).
bool LoadInstallation();

} // namespace irt
