#pragma once
// The one failure type of platform/: the system's error code and the step that failed. The
// system's words for the code are made only where a message is written.

#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace solvane::platform {

// Failures that platform/ finds itself, for which the system has no code.
enum class PlatformErrc {
    changed_since_checked = 1,  // a held file is no longer what it was when it was checked
    no_runtime_folder,          // the system names no runtime folder
    unknown_user_folder,        // a user folder this system does not know
};

// The category of PlatformErrc; its messages are platform/'s own descriptions.
const std::error_category& platform_category();
std::error_code make_error_code(PlatformErrc failure);

struct SystemError {
    std::error_code code;
    // What was being done, in a few words ("creating the folder"); a text that lives as long as
    // the program does.
    std::string_view doing;

    // The system's description of the code ("No such file or directory"), as the program's
    // messages show it.
    std::string text() const { return code.message(); }
    // The step and the description, for diagnostics: "creating the folder: Permission denied".
    std::string describe() const;

    bool operator==(const SystemError&) const = default;
};

SystemError system_error(std::error_code code, std::string_view doing);
SystemError system_error(std::errc code, std::string_view doing);
SystemError system_error(PlatformErrc code, std::string_view doing);

}  // namespace solvane::platform

template <>
struct std::is_error_code_enum<solvane::platform::PlatformErrc> : std::true_type {};
