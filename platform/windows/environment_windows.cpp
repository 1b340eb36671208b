// Environment variables on Windows, read in UTF-16 from the process's own block: the C
// runtime's narrow copy holds only what the ANSI code page can say.

#include <windows.h>

#include "platform/environment.hpp"
#include "win32.hpp"

namespace solvane::platform {
namespace {

std::optional<std::wstring> variable(const char* name) {
    const std::wstring wide_name = win32::widen(name);
    std::wstring value(256, L'\0');
    while (true) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                                       static_cast<DWORD>(value.size()));
        if (length == 0) {
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                return std::nullopt;
            }
            return std::wstring();
        }
        if (length < value.size()) {
            value.resize(length);
            return value;
        }
        value.resize(length);  // the size it needs, its terminating zero included
    }
}

}  // namespace

std::optional<std::filesystem::path> environment_path(const char* name) {
    auto value = variable(name);
    if (!value || value->empty()) {
        return std::nullopt;
    }
    return std::filesystem::path(std::move(*value));
}

std::optional<std::string> environment_text(const char* name) {
    auto value = variable(name);
    if (!value) {
        return std::nullopt;
    }
    return win32::narrow(*value);
}

bool environment_has(const char* name) {
    return variable(name).has_value();
}

void set_environment(const char* name, const char* value) {
    ::SetEnvironmentVariableW(win32::widen(name).c_str(), win32::widen(value).c_str());
}

}  // namespace solvane::platform
