#include "startup_policy.hpp"

namespace solvane::shell::signin {

std::string shared_signin_startup(std::string_view start_address) {
    return std::string(start_address);
}

}  // namespace solvane::shell::signin
