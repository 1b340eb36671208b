#pragma once
// Folders of the file system that the program works in. Every step that can fail gives an
// std::expected with a SystemError; a predicate gives a bool.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system_error.hpp"

namespace solvane::platform {

// Where the system keeps temporary files, by its own rule and without looking at the file
// system: on Linux TMPDIR when it is set and not empty, else /tmp; on Windows the folder
// GetTempPath names (TMP, TEMP, the user's profile or the Windows folder).
std::filesystem::path temp_folder_location();

// temp_folder_location(), checked: fails when that is not an existing folder.
std::expected<std::filesystem::path, SystemError> temp_folder();

// Creates `dir` with its missing parents; `dir` itself is made readable by its owner only,
// since it may sit in a shared temporary folder. An existing directory is used only when
// is_own_directory holds for it (otherwise: permission denied), so that another user can
// neither make it first nor put files into it.
std::expected<void, SystemError> create_private_directory(const std::filesystem::path& dir);

// True when `dir` is a directory (links followed) that belongs to this process's user and that
// no one else may add files to: on Linux neither its group nor others may write in it; on
// Windows its access list grants that right to no one but this user, the system's own account
// and the administrators.
bool is_own_directory(const std::filesystem::path& dir);

// Which file a path named when it was looked at: two looks that give equal identities saw the
// same file, unchanged.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::chrono::system_clock::time_point
        modified;  // the entry's own, in modification_time's terms
    bool operator==(const FileIdentity&) const = default;
};

// Creates the file `path` only when nothing of that name exists, not even a dangling link
// (then std::errc::file_exists), and writes `content` into it. A failed write leaves the file
// created: only a failure to create it is an error. Gives the identity of the file made, as it
// was once written, or nullopt when the file made could not be looked at.
std::expected<std::optional<FileIdentity>, SystemError> create_exclusive(
    const std::filesystem::path& path, std::string_view content);

// Replaces the content of the file `path`, creating it when missing, and fails when `path` is
// a symbolic link: a link planted in a shared folder must not redirect the write.
std::expected<void, SystemError> write_no_follow(const std::filesystem::path& path,
                                                 std::string_view content);

// The content of the regular file `path`, read only when it holds at most `limit` bytes
// (otherwise std::errc::file_too_large). A link at the end of `path` is refused, not followed,
// and anything but a regular file (a FIFO, a device, a folder) is refused without waiting on it
// (std::errc::invalid_argument), so that a file planted in the reader's place can neither
// block it nor make it read without end.
std::expected<std::string, SystemError> read_regular_file(const std::filesystem::path& path,
                                                          std::size_t limit);

// The last modification time of `path` (links followed); a date beyond what the clock can
// hold is the clock's earliest or latest time.
std::expected<std::chrono::system_clock::time_point, SystemError> modification_time(
    const std::filesystem::path& path);

// The identity of the entry `path` names; a link is judged as itself, not by its target, which
// is what remove_if_same removes.
std::expected<FileIdentity, SystemError> file_identity(const std::filesystem::path& path);

enum class Removal {
    done,        // the judged file was removed
    other_file,  // `path` names another file than the judged one, which is left alone
    missing,     // nothing is at `path`
};

// Removes the entry `path` names (a link itself, never its target) only when it is still the
// one `judged`. The look and the removal are made under an exclusive lock on the folder that
// every caller of this function takes, so that no other caller replaces the file in between.
std::expected<Removal, SystemError> remove_if_same(const std::filesystem::path& path,
                                                   const FileIdentity& judged);

}  // namespace solvane::platform
