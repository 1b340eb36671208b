#pragma once
// This process's environment variables, read as paths or as Unicode text, and set.

#include <filesystem>
#include <optional>
#include <string>

namespace solvane::platform {

// The value of the variable when it is set and not empty, as a path taken whole: on Linux its
// bytes, on Windows its UTF-16 units, so that a folder outside the system's code page survives.
std::optional<std::filesystem::path> environment_path(const char* name);

// The value of the variable as UTF-8 text (possibly empty); nullopt when it is unset or is no
// valid Unicode (bytes that are not UTF-8 on Linux, an unpaired surrogate on Windows).
std::optional<std::string> environment_text(const char* name);

// Whether the variable is set, to anything, the empty text included.
bool environment_has(const char* name);

// Sets the variable to `value` (UTF-8) for this process; processes started afterwards inherit it.
void set_environment(const char* name, const char* value);

}  // namespace solvane::platform
