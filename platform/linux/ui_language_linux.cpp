// The interface language on Linux: the locale variables in the order gettext consults them.

#include <array>
#include <cstdlib>

#include "platform/ui_language.hpp"

namespace solvane::platform {

std::optional<std::string> interface_language() {
    constexpr std::array<const char*, 4> variables{"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* name : variables) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return primary_language_of_locale(value);
        }
    }
    return std::nullopt;
}

}  // namespace solvane::platform
