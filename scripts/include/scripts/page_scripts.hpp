#pragma once
// The page scripts the shell injects into its windows, as embedded UTF-8 texts.

#include <string_view>

namespace solvane::scripts {

// The desktop bridge: the last part of every panel window's initialization script.
std::string_view bridge_script();

}  // namespace solvane::scripts
