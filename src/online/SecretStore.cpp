/*
 * Keeps remembered passwords in the desktop's secret service through libsecret, under one schema
 * whose single attribute is the account name, and decides which store the rest of the program
 * gets. SecretStore() returns an installed store first, nullptr once "no store" was installed, and
 * otherwise one shared DesktopSecretStore when a session bus is there. SetSecretStore and
 * SetNoSecretStore change that choice under the same mutex.
 */
#include "online/SecretStore.h"

#include <cstdlib>
#include <libsecret/secret.h>
#include <mutex>

#include "platform/ProgramInfo.h"

namespace irt {

namespace {

const SecretSchema* schema() {
    // Built once on first use; the value-initialized schema leaves every attribute after the first
    // with a null name, which ends libsecret's attribute list.
    static const SecretSchema s = [] {
        SecretSchema schema{};
        schema.name = "org.irremotetool.Login";
        schema.flags = SECRET_SCHEMA_NONE;
        schema.attributes[0] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return schema;
    }();
    return &s;
}

class DesktopSecretStore : public ISecretStore {
public:
    bool Store(const std::string& Account, const std::string& Secret) override {
        GError* error = nullptr;
        std::string label = std::string(ProgramName()) + " log-in";
        gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), Secret.c_str(),
                                                 nullptr, &error, "account", Account.c_str(), nullptr);
        if (error) g_error_free(error);
        return ok;
    }
    std::optional<std::string> Lookup(const std::string& Account) override {
        GError* error = nullptr;
        // Null both when nothing is stored for the account and when the lookup fails; the copy is
        // taken before secret_password_free releases the secret.
        gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "account", Account.c_str(), nullptr);
        if (error) g_error_free(error);
        if (!secret) return std::nullopt;
        std::string out(secret);
        secret_password_free(secret);
        return out;
    }
    void Clear(const std::string& Account) override {
        GError* error = nullptr;
        secret_password_clear_sync(schema(), nullptr, &error, "account", Account.c_str(), nullptr);
        if (error) g_error_free(error);
    }
};

std::mutex mutex;
std::shared_ptr<ISecretStore> installed;
bool none = false;

} // namespace

std::shared_ptr<ISecretStore> SecretStore() {
    std::lock_guard lock(mutex);
    // With "none" set, installed is empty, so this returns nullptr without reaching the desktop
    // store.
    if (installed || none) return installed;
    // Without a session bus libsecret could only fail (or start one); no store then.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) return nullptr;
    static std::shared_ptr<ISecretStore> desktop = std::make_shared<DesktopSecretStore>();
    return desktop;
}

void SetSecretStore(std::shared_ptr<ISecretStore> Store) {
    std::lock_guard lock(mutex);
    installed = std::move(Store);
    none = false;
}

void SetNoSecretStore() {
    std::lock_guard lock(mutex);
    installed.reset();
    none = true;
}

} // namespace irt
