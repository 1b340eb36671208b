#pragma once
// Sign-out everywhere: the one operation that signs out every program of the platform on the
// machine.

#include <expected>

#include "signin/signin_context.hpp"
#include "signin/signin_error.hpp"

namespace solvane::signin {

// Under the device lock: logs the stored refresh token out on the platform (its outcome
// ignored), deletes the record and advances the sign-out marker. Gives whether a record
// existed, or busy (nothing changed) or no_vault (the marker unchanged). The lock is released on
// every path.
std::expected<bool, SigninError> sign_out_everywhere(SigninContext& context);

}  // namespace solvane::signin
