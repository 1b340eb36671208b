#pragma once
// The start-up sign-in policy: which address the main window loads first.

#include <string>
#include <string_view>

namespace solvane::shell::signin {

// The hand-off address that signs the panel in, or a copy of the start address. Until the
// policy exists it always gives the start address.
std::string shared_signin_startup(std::string_view start_address);

}  // namespace solvane::shell::signin
