#pragma once
// The sign-in directory: the folder that the platform's desktop programs of one user share for
// the device lock and the sign-out marker. Every program computes it by the same rule.

#include <filesystem>

namespace solvane::signin {

// ORMEL_SIGNIN_DIR when set and not empty (taken as raw bytes, nothing appended); otherwise
// XDG_RUNTIME_DIR when set and not empty, else the system's temporary folder, joined
// with "ormel-signin-" and eight hexadecimal digits of a hash of HOME. Reads the environment
// only; creates nothing.
std::filesystem::path signin_dir();

}  // namespace solvane::signin
