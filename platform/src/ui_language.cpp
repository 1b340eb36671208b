// The reading of locale names that every form of the interface language shares.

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

}  // namespace solvane::platform
