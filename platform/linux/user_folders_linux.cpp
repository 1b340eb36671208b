// The XDG base-directory rules: a variable names the folder when it holds an absolute path,
// else the folder sits at its usual place under HOME.

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/user_folders.hpp"

namespace solvane::platform {
namespace {

namespace fs = std::filesystem;

// A variable that is set but empty counts as unset, so callers never get an empty path from here
// and go on to their fallback.
std::optional<fs::path> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return fs::path(value);
}

fs::path home() {
    // Without HOME the root stands in, so the data folder would then be "/.local/share".
    return variable("HOME").value_or("/");
}

// A relative value is ignored as if it were unset: with HOME=/home/u, XDG_CACHE_HOME=cache gives
// /home/u/.cache, while XDG_CACHE_HOME=/var/c gives /var/c.
fs::path base_folder(const char* name, const char* under_home) {
    auto value = variable(name);
    return value && value->is_absolute() ? *value : home() / under_home;
}

}  // namespace

std::expected<fs::path, SystemError> user_folder(UserFolder folder) {
    switch (folder) {
        case UserFolder::home:
            return home();
        case UserFolder::data:
            return base_folder("XDG_DATA_HOME", ".local/share");
        case UserFolder::config:
            return base_folder("XDG_CONFIG_HOME", ".config");
        case UserFolder::cache:
            return base_folder("XDG_CACHE_HOME", ".cache");
        case UserFolder::runtime:
            // Unlike the folders above, this one has no usual place under HOME to fall back to, so
            // an unset or empty variable is an error.
            if (auto runtime = variable("XDG_RUNTIME_DIR")) {
                return *runtime;
            }
            return std::unexpected(
                system_error(PlatformErrc::no_runtime_folder, "finding the user folder"));
    }
    return std::unexpected(
        system_error(PlatformErrc::unknown_user_folder, "finding the user folder"));
}

}  // namespace solvane::platform
