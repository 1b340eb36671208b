#include "signin_settings.hpp"

#include "solvane/build_settings.hpp"

namespace solvane::shell::shell_signin {

signin::SigninSettings program_signin_settings() {
    return {.service = std::string(build::signin_service),
            .base_address = "https://" + std::string(build::home_host),
            .trusted_certificate = std::string(build::trusted_test_certificate)};
}

}  // namespace solvane::shell::shell_signin
