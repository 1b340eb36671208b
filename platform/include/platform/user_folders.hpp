#pragma once
// The user's own folders, where programs keep data, settings, caches and runtime files.

#include <expected>
#include <filesystem>

#include "platform/process.hpp"

namespace solvane::platform {

enum class UserFolder {
    home,     // the user's home folder
    data,     // data that programs keep
    config,   // settings
    cache,    // data that may be thrown away
    runtime,  // sockets and other files that live as long as the user's session
};

// Where the folder is; it need not exist. Fails only when the system names no such folder
// (a runtime folder is not always set).
std::expected<std::filesystem::path, SystemError> user_folder(UserFolder folder);

}  // namespace solvane::platform
