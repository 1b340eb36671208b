#pragma once
// Folders of the file system that the program works in.

#include <expected>
#include <filesystem>

#include "platform/process.hpp"

namespace solvane::platform {

// The folder for temporary files: TMPDIR when it is set and not empty, else /tmp. Fails
// when that is not an existing folder.
std::expected<std::filesystem::path, SystemError> temp_folder();

}  // namespace solvane::platform
