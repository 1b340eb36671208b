/*
 * Gives the platform's own failures a standard error category, so they travel in the same
 * std::error_code as the system's. The system_error overloads bring each kind of code into one
 * SystemError, which describe turns into text.
 */
#include "platform/system_error.hpp"

namespace solvane::platform {
namespace {

class PlatformCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "solvane.platform"; }
    std::string message(int value) const override {
        switch (static_cast<PlatformErrc>(value)) {
            case PlatformErrc::changed_since_checked:
                return "the file was changed after it was checked";
            case PlatformErrc::no_runtime_folder:
                return "no runtime folder is set";
            case PlatformErrc::unknown_user_folder:
                return "unknown user folder";
        }
        // Reached for integers that match no enumerator, since an error_code can hold any int.
        return "unknown platform failure";
    }
};

}  // namespace

const std::error_category& platform_category() {
    // Error categories are compared by address, so every code must refer to this single object.
    static const PlatformCategory category;
    return category;
}

std::error_code make_error_code(PlatformErrc failure) {
    return {static_cast<int>(failure), platform_category()};
}

// Gives, for example, "finding the user folder: no runtime folder is set"; with an empty doing,
// the message stands alone without the colon.
std::string SystemError::describe() const {
    std::string line(doing);
    if (!line.empty()) {
        line += ": ";
    }
    return line + code.message();
}

SystemError system_error(std::error_code code, std::string_view doing) {
    return SystemError{code, doing};
}

SystemError system_error(std::errc code, std::string_view doing) {
    return SystemError{std::make_error_code(code), doing};
}

SystemError system_error(PlatformErrc code, std::string_view doing) {
    return SystemError{make_error_code(code), doing};
}

}  // namespace solvane::platform
