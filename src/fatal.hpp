#pragma once
// Ending the process at once on an error start-up cannot recover from.

#include <string_view>

namespace solvane::shell {

// Writes `message` and a line feed to standard error and ends the process with `status`,
// without unwinding anything.
[[noreturn]] void fatal(std::string_view message, int status = 101);

}  // namespace solvane::shell
