#pragma once
// The program's own executable file.

#include <expected>
#include <filesystem>

#include "platform/process.hpp"

namespace solvane::platform {

// The absolute path of the executable file this process runs.
std::expected<std::filesystem::path, SystemError> own_executable_path();

}  // namespace solvane::platform
