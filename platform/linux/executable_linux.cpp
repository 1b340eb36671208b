/*
 * Finds the running program's file through the link /proc/self/exe; the error_code overload turns
 * a failed lookup into a returned SystemError.
 */
#include <system_error>

#include "platform/executable.hpp"

namespace solvane::platform {

std::expected<std::filesystem::path, SystemError> own_executable_path() {
    std::error_code failure;
    auto path = std::filesystem::read_symlink("/proc/self/exe", failure);
    if (failure) {
        return std::unexpected(system_error(failure, "finding the own executable"));
    }
    return path;
}

}  // namespace solvane::platform
