/*
 * Keeps one process-wide protocol catalog in a function-local static, so it exists on first use;
 * until a catalog is installed, lookups find nothing (identity false, index -1).
 */
#include "codedata/ProtocolCatalog.h"

namespace irt {

namespace {

class EmptyCatalog : public IProtocolCatalog {
public:
    bool ProtocolIdentity(int32_t, std::string&, std::string&) const override { return false; }
    int32_t FindProtocolIndex(std::string_view) const override { return -1; }
};

std::shared_ptr<const IProtocolCatalog>& installed() {
    static std::shared_ptr<const IProtocolCatalog> catalog = std::make_shared<EmptyCatalog>();
    return catalog;
}

} // namespace

void SetProtocolCatalog(std::shared_ptr<const IProtocolCatalog> Catalog) {
    // Null falls back to the empty catalog, so the stored pointer is never null and
    // GetProtocolCatalog can dereference it.
    installed() = Catalog ? std::move(Catalog) : std::make_shared<EmptyCatalog>();
}

const IProtocolCatalog& GetProtocolCatalog() { return *installed(); }

} // namespace irt
