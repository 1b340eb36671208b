#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/files.hpp"

namespace solvane::platform {

std::expected<std::filesystem::path, SystemError> temp_folder() {
    // An empty TMPDIR counts as unset; TMP, TEMP and the like are not Linux conventions.
    const char* tmpdir = std::getenv("TMPDIR");
    const std::filesystem::path folder =
        tmpdir != nullptr && *tmpdir != '\0' ? std::filesystem::path(tmpdir) : "/tmp";
    std::error_code failure;
    const auto status = std::filesystem::status(folder, failure);
    if (failure) {
        return std::unexpected(SystemError{failure.message()});
    }
    if (!std::filesystem::is_directory(status)) {
        return std::unexpected(
            SystemError{std::error_code(ENOTDIR, std::generic_category()).message()});
    }
    return folder;
}

}  // namespace solvane::platform
