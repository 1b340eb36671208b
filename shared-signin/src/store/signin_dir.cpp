/*
 * Picks the sign-in directory: ORMEL_SIGNIN_DIR is used as it stands, otherwise a name built from
 * the hash of HOME goes under XDG_RUNTIME_DIR or, without that, the temporary folder.
 */
#include <cstdio>

#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "store/signin_dir_name.hpp"
#include "textkit/utf8.hpp"

namespace solvane::signin {

std::uint32_t signin_home_hash(std::string_view home) {
    // The low halves of the 64-bit FNV-1a basis and prime suffice: the low 32 bits of a product
    // depend only on the low 32 bits of its factors.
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
    if (auto explicit_dir = platform::environment_path("ORMEL_SIGNIN_DIR")) {
        return *explicit_dir;
    }
    const auto base =
        platform::environment_path("XDG_RUNTIME_DIR").value_or(platform::temp_folder_location());
    const auto home = platform::environment_text("HOME");
    return base / signin_dir_name(signin_home_hash(home.value_or("")));
}

}  // namespace solvane::signin
