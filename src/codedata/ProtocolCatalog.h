#pragma once
// What the code set needs to know of the protocol library: the identity of an
// entry and the lookup of a PID. The library installs itself here once it is
// loaded; until then the catalog is empty.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace irt {

class IProtocolCatalog {
public:
    virtual ~IProtocolCatalog() = default;
    // PID and name of the root record of entry Index; false when there is no such entry.
    virtual bool ProtocolIdentity(int32_t Index, std::string& Pid, std::string& Name) const = 0;
    // Index of the first entry with this PID (letter case ignored); -1 when none.
    virtual int32_t FindProtocolIndex(std::string_view Pid) const = 0;
};

// Null installs the empty catalog.
void SetProtocolCatalog(std::shared_ptr<const IProtocolCatalog> Catalog);
const IProtocolCatalog& GetProtocolCatalog();

} // namespace irt
