#pragma once
// The command-line sign-in flags, answered before anything else of the shell starts.

#include <optional>
#include <span>
#include <string>

namespace solvane::shell::signin {

// True when any argument is exactly "--ormel-signin-state" or "--ormel-signout".
bool has_signin_flag(std::span<const std::string> arguments);

// Answers the sign-in flags. Gives the exit status when it answered, so that the process ends
// before any environment variable is set or any context is built; nullopt when the flags are
// not handled and start-up goes on.
std::optional<int> run_signin_flags(std::span<const std::string> arguments);

}  // namespace solvane::shell::signin
