#pragma once
// What the Windows file services learn from an open handle.

#include <windows.h>

#include <optional>

#include "platform/files.hpp"

namespace solvane::platform::win32 {

// The identity of the open file: its volume, its file index and its last write time.
std::optional<FileIdentity> identity_of(HANDLE file);

// True when the open object is a directory owned by this user (or by the default owner of
// what this user makes, the Administrators group for an elevated administrator).
bool is_own_directory(HANDLE handle);

}  // namespace solvane::platform::win32
