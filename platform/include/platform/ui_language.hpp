#pragma once
// The user's interface language.

#include <optional>
#include <string>
#include <string_view>

namespace solvane::platform {

// The primary language subtag of the user's interface language, in small letters ("fa",
// "en"), or nullopt when the system names none. On Linux it comes from the first of LANGUAGE,
// LC_ALL, LC_MESSAGES and LANG that is set and not empty; on Windows from the primary language
// of the user's default interface language (GetUserDefaultUILanguage).
std::optional<std::string> interface_language();

// The primary language subtag of a locale name such as "fa_IR.UTF-8", "en-US" or a LANGUAGE
// list "fa:en"; nullopt for the "C" and "POSIX" locales and for a name without a language.
std::optional<std::string> primary_language_of_locale(std::string_view locale);

}  // namespace solvane::platform
