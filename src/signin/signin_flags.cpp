#include "signin_flags.hpp"

#include <algorithm>

namespace solvane::shell::signin {

bool has_signin_flag(std::span<const std::string> arguments) {
    return std::ranges::any_of(arguments, [](const std::string& argument) {
        return argument == "--ormel-signin-state" || argument == "--ormel-signout";
    });
}

std::optional<int> run_signin_flags(std::span<const std::string> /*arguments*/) {
    // The state query and the sign-out are not built yet: the flags are not handled.
    return std::nullopt;
}

}  // namespace solvane::shell::signin
