#pragma once
// What the shared sign-in library learns from this program's build settings.

#include "signin/signin_context.hpp"

namespace solvane::shell::shell_signin {

// The credential-store service name, the home host's base address and, in the test build
// only, the loopback test certificate.
signin::SigninSettings program_signin_settings();

}  // namespace solvane::shell::shell_signin
