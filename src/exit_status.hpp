#pragma once
// The statuses the program ends with when start-up cannot go on.

#include <cstdlib>

namespace solvane::shell {

// An error the program cannot go on from: a broken assumption, or no context.
inline constexpr int fatal_status = 101;
// A failure of the system or the framework at start-up.
inline constexpr int failure_status = EXIT_FAILURE;

}  // namespace solvane::shell
