#pragma once
// What each form of the file services gives the shared create_private_directory.

#include <filesystem>
#include <system_error>

namespace solvane::platform::detail {

// Makes the one folder `folder` (its parent exists) so that only this user may enter it;
// std::errc::file_exists when something of that name is there already.
std::error_code make_private_folder(const std::filesystem::path& folder);

}  // namespace solvane::platform::detail
