#pragma once
// Folders of the file system that the program works in.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>

#include "platform/process.hpp"

namespace solvane::platform {

// The folder for temporary files: TMPDIR when it is set and not empty, else /tmp. Fails
// when that is not an existing folder.
std::expected<std::filesystem::path, SystemError> temp_folder();

// Creates `folder` with any missing parents; an existing folder counts as success.
std::expected<void, SystemError> create_folders(const std::filesystem::path& folder);

// Creates `file` empty, truncating an existing file of that name to length 0, and closes it.
std::expected<void, SystemError> create_empty_file(const std::filesystem::path& file);

// Opens the existing `file` for appending (it is not created when missing), writes `bytes`
// whole and closes it. After a failed write the part written before the failure stays.
std::expected<void, SystemError> append_to_file(const std::filesystem::path& file,
                                                std::span<const std::uint8_t> bytes);

// The size of `file` in bytes, following links.
std::expected<std::uint64_t, SystemError> file_size(const std::filesystem::path& file);

// Gives the file's owner the right to execute it, leaving every other permission as it is.
std::expected<void, SystemError> allow_owner_execute(const std::filesystem::path& file);

}  // namespace solvane::platform
