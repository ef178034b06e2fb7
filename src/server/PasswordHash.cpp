/*
 * Hashes passwords into libsodium's crypto_pwhash strings, at the minimum or the interactive work
 * and memory limits, and checks them; each call runs sodium_init first and answers empty or false
 * when it fails.
 */
#include "server/PasswordHash.h"

#include <sodium.h>

namespace irt::server {

std::string HashPassword(const std::string& Password, THashCost Cost) {
    if (sodium_init() < 0) return {};
    char out[crypto_pwhash_STRBYTES];
    unsigned long long ops = Cost == THashCost::Minimal ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    size_t mem = Cost == THashCost::Minimal ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (crypto_pwhash_str(out, Password.data(), Password.size(), ops, mem) != 0) return {};
    return out;
}

bool VerifyPassword(const std::string& Hash, const std::string& Password) {
    // An empty hash never matches.
    if (sodium_init() < 0 || Hash.empty()) return false;
    return crypto_pwhash_str_verify(Hash.c_str(), Password.data(), Password.size()) == 0;
}

} // namespace irt::server
