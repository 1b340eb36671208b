/*
 * Wraps getenv and setenv, giving an unusable variable as nullopt instead of a null pointer.
 */
#include <cstdlib>

#include "platform/environment.hpp"
#include "textkit/utf8.hpp"

namespace solvane::platform {

// An empty value counts as unset here, though environment_has still reports it as present.
std::optional<std::filesystem::path> environment_path(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::filesystem::path(value);
}

std::optional<std::string> environment_text(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || !textkit::is_valid_utf8(value)) {
        return std::nullopt;
    }
    return std::string(value);
}

bool environment_has(const char* name) {
    return std::getenv(name) != nullptr;
}

// The last argument of 1 makes setenv replace an existing value.
void set_environment(const char* name, const char* value) {
    ::setenv(name, value, 1);
}

}  // namespace solvane::platform
