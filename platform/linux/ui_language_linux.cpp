// The interface language on Linux: the locale variables in the order gettext consults them.

#include <array>
#include <cstdlib>

#include "platform/ui_language.hpp"
#include "textkit/ascii.hpp"

namespace solvane::platform {

std::optional<std::string> primary_language_of_locale(std::string_view locale) {
    // A LANGUAGE value is a list of names separated by colons; its first name counts.
    while (!locale.empty() && locale.front() == ':') {
        locale.remove_prefix(1);
    }
    locale = locale.substr(0, locale.find(':'));
    std::string_view language = locale.substr(0, locale.find_first_of("_-.@"));
    if (language == "C" || language == "POSIX" || language.size() < 2 || language.size() > 8) {
        return std::nullopt;
    }
    std::string subtag;
    for (char c : language) {
        if (!textkit::is_ascii_alpha(c)) {
            return std::nullopt;
        }
        subtag.push_back(textkit::to_ascii_lower(c));
    }
    return subtag;
}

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
