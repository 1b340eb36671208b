#pragma once
// The window title in the user's interface language.

#include <optional>
#include <string>
#include <string_view>

namespace solvane::shell {

// "سولوان" for Persian (primary language "fa"), "Solvane" for every other language.
std::string title_for_language(std::optional<std::string_view> primary_language);

// The title for the user's interface language.
std::string localized_title();

}  // namespace solvane::shell
