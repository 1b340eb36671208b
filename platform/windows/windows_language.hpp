#pragma once
// How a Windows language id names a language.

#include <windows.h>

#include <optional>
#include <string>

namespace solvane::platform {

// The primary language subtag ("fa", "en") of the primary language of `language` (its low ten
// bits), whatever its sublanguage; nullopt when Windows knows no name for it.
std::optional<std::string> primary_language_of_langid(LANGID language);

}  // namespace solvane::platform
