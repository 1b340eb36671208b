#pragma once
// A folder of this user's own, held open from the check that it is one, so that every later
// step works in the folder that was checked even when its path comes to name something else;
// and a file of it held open for reading, so that what was checked through it is what starts.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string_view>
#include <utility>

#include "platform/files.hpp"
#include "platform/process.hpp"

namespace solvane::platform {

namespace detail {
// Closes a handle the system gave: a descriptor on Linux, a HANDLE on Windows.
void close_native_handle(std::intptr_t handle);
}  // namespace detail

// Owns a system handle; -1 is none.
class NativeHandle {
public:
    NativeHandle() = default;
    explicit NativeHandle(std::intptr_t handle) : handle_(handle) {}
    NativeHandle(NativeHandle&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}
    NativeHandle& operator=(NativeHandle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, -1);
        }
        return *this;
    }
    NativeHandle(const NativeHandle&) = delete;
    NativeHandle& operator=(const NativeHandle&) = delete;
    ~NativeHandle() { reset(); }

    std::intptr_t get() const { return handle_; }
    // Gives up ownership without closing.
    std::intptr_t release() { return std::exchange(handle_, -1); }
    void reset() {
        if (handle_ != -1) {
            detail::close_native_handle(std::exchange(handle_, -1));
        }
    }

private:
    std::intptr_t handle_ = -1;
};

// A regular file opened for reading through an OwnFolder.
class HeldFile {
public:
    // `opened` and `size` are what the file was when it was opened.
    HeldFile(std::filesystem::path path, NativeHandle handle, FileIdentity opened,
             std::uint64_t size)
        : path_(std::move(path)), handle_(std::move(handle)), opened_(opened), size_(size) {}

    // The file's full path, as its folder and name give it.
    const std::filesystem::path& path() const { return path_; }
    // The size when it was opened.
    std::uint64_t size() const { return size_; }
    // Succeeds while the file has the size and modification time it had when it was opened.
    std::expected<void, SystemError> unchanged() const;
    // Succeeds while path() still names this file, unchanged since it was opened.
    std::expected<void, SystemError> still_at_path() const;
    // Gives the file's owner the right to execute it, leaving every other permission as it is.
    std::expected<void, SystemError> allow_owner_execute() const;
    // For the platform's own forms.
    std::intptr_t native_handle() const { return handle_.get(); }

private:
    std::filesystem::path path_;
    NativeHandle handle_;
    FileIdentity opened_;
    std::uint64_t size_;
};

class OwnFolder {
public:
    // Creates `dir` (made absolute against the current folder) with its missing parents, the
    // folder itself for its owner alone, or opens the one that is there. Refused: a symbolic
    // link in its place, anything but a directory, and a directory of another user or one
    // that group or others may write (permission denied), since whoever can change it could
    // swap what is in it.
    static std::expected<OwnFolder, SystemError> open_or_create(const std::filesystem::path& dir);

    // The folder's full path as it was opened.
    const std::filesystem::path& path() const { return path_; }

    // `name` is one plain file name in the folder (no separator, not "." or ".."). A symbolic
    // link of that name is never followed, and only a regular file is written or held.

    // Creates the file empty, truncating an existing one to length 0, and closes it.
    std::expected<void, SystemError> create_empty_file(std::string_view name) const;
    // Opens the existing file for appending (it is not created when missing), writes `bytes`
    // whole and closes it. After a failed write the part written before the failure stays.
    std::expected<void, SystemError> append_to_file(std::string_view name,
                                                    std::span<const std::uint8_t> bytes) const;
    // Opens the existing file for reading and keeps it open.
    std::expected<HeldFile, SystemError> hold_file(std::string_view name) const;

private:
    OwnFolder(std::filesystem::path path, NativeHandle handle)
        : path_(std::move(path)), handle_(std::move(handle)) {}

    std::filesystem::path path_;
    NativeHandle handle_;
};

// Starts the held file itself as a program and lets go of it, as start_detached does;
// `spec.program` is only the name it is given (its first argument). What runs is the file
// that was checked through `program`, whatever its path names by now.
std::expected<void, SystemError> start_held_program(const HeldFile& program,
                                                    const ProcessSpec& spec);

// Starts `spec`, a program that is handed the path of `file`, as start_detached does, once
// the path is seen to name `file` still, unchanged, right before the start.
std::expected<void, SystemError> start_with_held_file(const HeldFile& file,
                                                      const ProcessSpec& spec);

}  // namespace solvane::platform
