#pragma once
// Sets or clears an environment variable for the life of a test.

#include <cstdlib>
#include <optional>
#include <string>

namespace irt::test {

class ScopedEnv {
public:
    ScopedEnv(const char* Name, const char* Value) : name_(Name) {
        if (const char* v = std::getenv(Name)) old_ = v;
        if (Value) ::setenv(Name, Value, 1);
        else ::unsetenv(Name);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace irt::test
