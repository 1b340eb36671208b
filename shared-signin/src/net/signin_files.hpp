#pragma once
// File helpers shared by the device lock and the sign-out marker.

#include <filesystem>
#include <string_view>
#include <system_error>

namespace solvane::signin::files {

// Creates `dir` with its missing parents. The directory itself is made readable by its owner
// only, since it may sit in a shared temporary folder.
// An existing directory is used only when it belongs to this user: in a shared temporary folder
// another user could otherwise make it first and hold the lock or forge the marker.
std::error_code create_signin_dir(const std::filesystem::path& dir);

// True when `dir` is a directory (links followed) that belongs to this process's user.
bool is_own_directory(const std::filesystem::path& dir);

// Writes all of `bytes` to the descriptor, retrying interrupted and partial writes; false at
// the first other error.
bool write_all(int fd, std::string_view bytes);

}  // namespace solvane::signin::files
