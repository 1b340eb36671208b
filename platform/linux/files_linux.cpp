#include <system_error>

#include "platform/files.hpp"

namespace solvane::platform {

std::expected<std::filesystem::path, SystemError> temp_folder() {
    std::error_code failure;
    auto folder = std::filesystem::temp_directory_path(failure);
    if (failure) {
        return std::unexpected(SystemError{failure.message()});
    }
    return folder;
}

}  // namespace solvane::platform
