#include "signin_dir.hpp"

#include <cstdio>
#include <cstdlib>

#include "platform/files.hpp"
#include "textkit/utf8.hpp"

namespace solvane::signin {
namespace {

// The variable's value when it is set and not empty.
const char* non_empty_env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

std::uint32_t signin_home_hash(std::string_view home) {
    std::uint32_t hash = 0x84222325u;
    if (!textkit::is_valid_utf8(home)) {
        return hash;
    }
    for (const char c : home) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x1B3u;
    }
    return hash;
}

std::string signin_dir_name(std::uint32_t home_hash) {
    char digits[9] = {};
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(home_hash));
    return std::string("ormel-signin-") + digits;
}

std::filesystem::path signin_dir() {
    if (const char* explicit_dir = non_empty_env("ORMEL_SIGNIN_DIR")) {
        return std::filesystem::path(explicit_dir);
    }
    std::filesystem::path base;
    if (const char* runtime_dir = non_empty_env("XDG_RUNTIME_DIR")) {
        base = runtime_dir;
    } else {
        base = platform::temp_folder_location();
    }
    const char* home = std::getenv("HOME");
    return base / signin_dir_name(signin_home_hash(home != nullptr ? home : ""));
}

}  // namespace solvane::signin
