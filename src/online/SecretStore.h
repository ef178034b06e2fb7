#pragma once
// Where remembered passwords live: the desktop's secret store (libsecret), never a
// file. Without a running secret service there is no store, and a password is
// simply not remembered.

#include <memory>
#include <optional>
#include <string>

namespace irt {

class ISecretStore {
public:
    virtual ~ISecretStore() = default;
    virtual bool Store(const std::string& Account, const std::string& Secret) = 0;
    virtual std::optional<std::string> Lookup(const std::string& Account) = 0;
    virtual void Clear(const std::string& Account) = 0;
};

// The store in use: the one installed, else the desktop's when a session bus is
// there, else none (nullptr).
std::shared_ptr<ISecretStore> SecretStore();
// Installs a store (tests); nullptr goes back to the desktop's.
void SetSecretStore(std::shared_ptr<ISecretStore> Store);
// Installs "no store at all" (tests of machines without a secret service).
void SetNoSecretStore();

} // namespace irt
