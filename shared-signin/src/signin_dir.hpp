#pragma once
// The sign-in directory: the folder that the platform's desktop programs of one user share for
// the device lock and the sign-out marker. Every program computes it by the same rule.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace solvane::signin {

// ORMEL_SIGNIN_DIR when set and not empty (taken as raw bytes, nothing appended); otherwise
// XDG_RUNTIME_DIR when set and not empty, else the system's temporary folder, joined
// with signin_dir_name(signin_home_hash(HOME)). Reads the environment only; creates nothing.
std::filesystem::path signin_dir();

// The low 32 bits of the FNV-1a hash of the UTF-8 bytes of HOME; a text that is not valid
// UTF-8 counts as empty.
std::uint32_t signin_home_hash(std::string_view home);

// "ormel-signin-" followed by the hash as eight lower-case hexadecimal digits.
std::string signin_dir_name(std::uint32_t home_hash);

}  // namespace solvane::signin
