#include <windows.h>

#include <string>

#include "platform/executable.hpp"
#include "win32.hpp"

namespace solvane::platform {

std::expected<std::filesystem::path, SystemError> own_executable_path() {
    // The path may be longer than MAX_PATH; the buffer grows until it holds the whole path.
    std::wstring buffer(MAX_PATH, L'\0');
    while (true) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::unexpected(win32::last_system_error("finding the own executable"));
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace solvane::platform
