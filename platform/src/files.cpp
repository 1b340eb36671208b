// The checks that every form of the file services shares.

#include "platform/files.hpp"

#include <system_error>

#include "private_folder.hpp"

namespace solvane::platform {

std::expected<std::filesystem::path, SystemError> temp_folder() {
    constexpr std::string_view doing = "looking at the temporary folder";
    auto folder = temp_folder_location();
    std::error_code failure;
    // The overload with an error code reports failure without throwing, and it follows links, so a
    // link to a directory passes the next check.
    const auto status = std::filesystem::status(folder, failure);
    if (failure) {
        return std::unexpected(system_error(failure, doing));
    }
    if (!std::filesystem::is_directory(status)) {
        return std::unexpected(system_error(std::errc::not_a_directory, doing));
    }
    return folder;
}

std::expected<void, SystemError> create_private_directory(const std::filesystem::path& dir) {
    constexpr std::string_view doing = "creating a private folder";
    // "/a/b/" names the folder b: without this its parent would be "/a/b", made without the
    // folder's protection.
    const auto folder = dir.has_filename() ? dir : dir.parent_path();
    std::error_code error;
    const auto parent = folder.parent_path();
    // A bare relative name has an empty parent and the root is its own parent; in both cases there
    // is nothing to create first.
    if (!parent.empty() && parent != folder) {
        std::filesystem::create_directories(parent, error);
        if (error) {
            return std::unexpected(system_error(error, doing));
        }
    }
    // Creation is tried first and its result examined afterwards, so there is no gap between
    // looking for the folder and making it.
    const std::error_code made = detail::make_private_folder(folder);
    // An existing directory is a success only if is_own_directory accepts it. When something other
    // than a directory has the name, this test is false and file_exists is reported below.
    if (made == std::errc::file_exists && std::filesystem::is_directory(folder, error)) {
        if (!is_own_directory(folder)) {
            return std::unexpected(system_error(std::errc::permission_denied, doing));
        }
        return {};
    }
    if (made) {
        return std::unexpected(system_error(made, doing));
    }
    return {};
}

}  // namespace solvane::platform
