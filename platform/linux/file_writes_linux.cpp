/*
 * Creates, extends, measures and marks as executable files given by path, turning a failed system
 * call into a SystemError made from errno. Creating and appending go through open_descriptor,
 * whose FileDescriptor closes the file on an early return; on success they return the result of
 * close(), so a late write error still reaches the caller. The size and permission functions work
 * on the path itself and follow links.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/files.hpp"
#include "posix_io.hpp"

namespace solvane::platform {
namespace {

// Has to run straight after the failing call, since a later call may overwrite errno.
SystemError last_system_error() {
    return SystemError{last_error().message()};
}

// A descriptor closed when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    // Closes now, so that a failure of the close itself is seen.
    std::expected<void, SystemError> close() {
        const int fd = fd_;
        // Cleared before the close, so the destructor does not close the same number again, even
        // when this close fails.
        fd_ = -1;
        if (::close(fd) != 0) {
            return std::unexpected(last_system_error());
        }
        return {};
    }

private:
    int fd_;
};

std::expected<FileDescriptor, SystemError> open_descriptor(const std::filesystem::path& file,
                                                           int flags) {
    const int fd = open_file(file, flags, 0644);
    if (fd < 0) {
        return std::unexpected(last_system_error());
    }
    // Built in place because FileDescriptor can be neither copied nor moved.
    return std::expected<FileDescriptor, SystemError>(std::in_place, fd);
}

}  // namespace

std::expected<void, SystemError> create_empty_file(const std::filesystem::path& file) {
    auto fd = open_descriptor(file, O_WRONLY | O_CREAT | O_TRUNC);
    if (!fd) {
        return std::unexpected(std::move(fd.error()));
    }
    return fd->close();
}

// Without O_CREAT a missing file is an error. When a write fails midway, the bytes already written
// stay in the file.
std::expected<void, SystemError> append_to_file(const std::filesystem::path& file,
                                                std::span<const std::uint8_t> bytes) {
    auto fd = open_descriptor(file, O_WRONLY | O_APPEND);
    if (!fd) {
        return std::unexpected(std::move(fd.error()));
    }
    const std::error_code written = write_all(
        fd->get(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (written) {
        return std::unexpected(SystemError{written.message()});
    }
    return fd->close();
}

std::expected<std::uint64_t, SystemError> file_size(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        return std::unexpected(last_system_error());
    }
    return static_cast<std::uint64_t>(status.st_size);
}

std::expected<void, SystemError> allow_owner_execute(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        return std::unexpected(last_system_error());
    }
    // The mask drops the file type from st_mode: 0100644 becomes 0644, and S_IXUSR makes that
    // 0744.
    if (::chmod(file.c_str(), (status.st_mode & 07777) | S_IXUSR) != 0) {
        return std::unexpected(last_system_error());
    }
    return {};
}

}  // namespace solvane::platform
