// The checks that every form of the file services shares.

#include "platform/files.hpp"

#include <system_error>

#include "private_folder.hpp"

namespace solvane::platform {

std::expected<std::filesystem::path, SystemError> temp_folder() {
    auto folder = temp_folder_location();
    std::error_code failure;
    const auto status = std::filesystem::status(folder, failure);
    if (failure) {
        return std::unexpected(SystemError{failure.message()});
    }
    if (!std::filesystem::is_directory(status)) {
        return std::unexpected(
            SystemError{std::make_error_code(std::errc::not_a_directory).message()});
    }
    return folder;
}

std::error_code create_private_directory(const std::filesystem::path& dir) {
    // "/a/b/" names the folder b: without this its parent would be "/a/b", made without the
    // folder's protection.
    const auto folder = dir.has_filename() ? dir : dir.parent_path();
    std::error_code error;
    const auto parent = folder.parent_path();
    if (!parent.empty() && parent != folder) {
        std::filesystem::create_directories(parent, error);
        if (error) {
            return error;
        }
    }
    const std::error_code made = detail::make_private_folder(folder);
    if (made == std::errc::file_exists && std::filesystem::is_directory(folder, error)) {
        return is_own_directory(folder) ? std::error_code()
                                        : std::make_error_code(std::errc::permission_denied);
    }
    return made;
}

}  // namespace solvane::platform
