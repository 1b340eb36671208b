#pragma once
// The command-line sign-in flags, answered before anything else of the shell starts:
// "--ormel-signin-state" says whether the shared record exists, "--ormel-signout" signs the
// machine out everywhere. Neither looks at the shared sign-in switch.

#include <optional>
#include <span>
#include <string>

#include "signin/signin_context.hpp"

namespace solvane::shell::shell_signin {

// True when any argument is exactly "--ormel-signin-state" or "--ormel-signout".
bool has_signin_flag(std::span<const std::string> arguments);

// One answer of the flags: a line for standard output or standard error, and the exit status.
struct FlagAnswer {
    enum class Stream { output, error };
    Stream stream;
    std::string line;  // ends in a line feed
    int exit_status;
};

// The answer to the flags among `arguments` (program path first), with the state query
// winning when both are present; nullopt when there is no flag.
std::optional<FlagAnswer> answer_signin_flags(std::span<const std::string> arguments,
                                              const signin::SigninSettings& settings);

// Answers the flags with the program's own sign-in settings and prints the answer. Gives the
// exit status when it answered, so that the process ends before any environment variable is
// set or any context is built; nullopt when there is no flag and start-up goes on.
std::optional<int> run_signin_flags(std::span<const std::string> arguments);

}  // namespace solvane::shell::shell_signin
