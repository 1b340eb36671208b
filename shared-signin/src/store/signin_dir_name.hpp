#pragma once
// The parts of the sign-in directory's name.

#include <cstdint>
#include <string>
#include <string_view>

#include "signin/signin_dir.hpp"

namespace solvane::signin {

// The low 32 bits of the FNV-1a hash of the UTF-8 bytes of HOME; a text that is not valid
// UTF-8 counts as empty.
std::uint32_t signin_home_hash(std::string_view home);

// "ormel-signin-" followed by the hash as eight lower-case hexadecimal digits.
std::string signin_dir_name(std::uint32_t home_hash);

}  // namespace solvane::signin
