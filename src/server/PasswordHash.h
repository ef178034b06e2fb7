#pragma once
// Passwords are kept only as salted, slow hashes (libsodium's Argon2id strings).

#include <string>

namespace irt::server {

enum class THashCost { Interactive, Minimal /* tests only: fast, still salted */ };

// Empty when hashing fails.
std::string HashPassword(const std::string& Password, THashCost Cost);
bool VerifyPassword(const std::string& Hash, const std::string& Password);

} // namespace irt::server
