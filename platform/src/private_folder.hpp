#pragma once
// What each form of the file services gives the shared create_private_directory and
// OwnFolder::open_or_create.

#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/own_folder.hpp"

namespace solvane::platform::detail {

// Makes the one folder `folder` (its parent exists) so that only this user may enter it;
// std::errc::file_exists when something of that name is there already.
std::error_code make_private_folder(const std::filesystem::path& folder);

// Opens the existing `folder` without following a link in its place and keeps it open, when
// it is a directory of this user's that no one else may write.
std::expected<NativeHandle, SystemError> open_own_folder(const std::filesystem::path& folder);

// One name inside a folder: not empty, no separator or NUL, not "." or "..".
inline bool is_plain_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// The failure of a held file that is no longer what it was when it was opened.
inline SystemError changed_since_opened(std::string_view doing) {
    return system_error(PlatformErrc::changed_since_checked, doing);
}

}  // namespace solvane::platform::detail
