#pragma once
// Sets an environment variable (nullptr: removes it) for one test and puts the old value back.

#include <cstdlib>
#include <optional>
#include <string>

namespace test_support {

class EnvOverride {
public:
    EnvOverride(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        set(value);
    }
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;
    ~EnvOverride() { set(old_ ? old_->c_str() : nullptr); }

private:
    void set(const char* value) const {
#ifdef _WIN32
        // An empty value removes the variable.
        ::_putenv_s(name_, value != nullptr ? value : "");
#else
        if (value != nullptr) {
            ::setenv(name_, value, 1);
        } else {
            ::unsetenv(name_);
        }
#endif
    }

    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace test_support
