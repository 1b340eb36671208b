// The own folder on Linux: a directory descriptor, and every file step made relative to it
// with openat and O_NOFOLLOW.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/own_folder.hpp"
#include "posix_io.hpp"
#include "private_folder.hpp"

namespace solvane::platform {
namespace {

int descriptor(const NativeHandle& handle) {
    return static_cast<int>(handle.get());
}

// Opens the regular file `name` of the folder `folder` without following a link and without
// waiting on a FIFO or a device.
std::expected<NativeHandle, SystemError> open_regular_file(int folder, std::string_view name,
                                                           int flags, std::string_view doing) {
    // O_NOFOLLOW covers the last path component alone, so a name with further components could
    // lead out of the folder. The check therefore comes before the name reaches openat.
    if (!detail::is_plain_name(name)) {
        return std::unexpected(system_error(std::errc::invalid_argument, doing));
    }
    // openat needs a terminated string, which a string_view does not promise.
    const std::string entry(name);
    int fd = -1;
    do {
        // The mode 0644 takes effect just when `flags` holds O_CREAT and a file is made, and the
        // umask still applies to it.
        fd = ::openat(folder, entry.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return std::unexpected(system_error(last_error(), doing));
    }
    // From here on the handle owns the descriptor, so the returns below need no close of their
    // own.
    NativeHandle handle(fd);
    struct stat status {};
    // Asks the open descriptor and not the name, so the answer is about the very file that will be
    // used, whatever happens to the folder entry meanwhile.
    if (::fstat(fd, &status) != 0) {
        return std::unexpected(system_error(last_error(), doing));
    }
    if (!S_ISREG(status.st_mode)) {
        return std::unexpected(system_error(std::errc::invalid_argument, doing));
    }
    return handle;
}

// Closes now, so that a failure of the close itself is seen.
std::expected<void, SystemError> close_now(NativeHandle& handle, std::string_view doing) {
    // Released first, so that the handle does not close the same number again when it is
    // destroyed.
    const int fd = static_cast<int>(handle.release());
    if (::close(fd) != 0) {
        return std::unexpected(system_error(last_error(), doing));
    }
    return {};
}

}  // namespace

// Drops the result of the close; where a failed close matters, close_now is used instead.
void detail::close_native_handle(std::intptr_t handle) {
    ::close(static_cast<int>(handle));
}

std::expected<NativeHandle, SystemError> detail::open_own_folder(
    const std::filesystem::path& folder) {
    constexpr std::string_view doing = "opening the own folder";
    const int fd = open_file(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) {
        // Taken before the lstat below, which may overwrite errno.
        const SystemError failure = system_error(last_error(), doing);
        // A link in the folder's place is refused as a folder of another's would be, not
        // reported as "Not a directory".
        struct stat status {};
        if (::lstat(folder.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
            return std::unexpected(system_error(std::errc::permission_denied, doing));
        }
        return std::unexpected(failure);
    }
    NativeHandle handle(fd);
    struct stat status {};
    // The owner and permissions are read from the held descriptor, so the folder that passes the
    // check is the one later steps work in, even if the path is pointed elsewhere afterwards.
    if (::fstat(fd, &status) != 0) {
        return std::unexpected(system_error(last_error(), doing));
    }
    if (!is_own_folder_status(status)) {
        return std::unexpected(system_error(std::errc::permission_denied, doing));
    }
    return handle;
}

// An existing file of that name is emptied by O_TRUNC rather than refused.
std::expected<void, SystemError> OwnFolder::create_empty_file(std::string_view name) const {
    constexpr std::string_view doing = "creating the file";
    auto file = open_regular_file(descriptor(handle_), name, O_WRONLY | O_CREAT | O_TRUNC, doing);
    if (!file) {
        return std::unexpected(file.error());
    }
    return close_now(*file, doing);
}

// Without O_CREAT the file must already exist, and O_APPEND places each write at the current end
// of the file. After a failed write the part already written remains.
std::expected<void, SystemError> OwnFolder::append_to_file(
    std::string_view name, std::span<const std::uint8_t> bytes) const {
    constexpr std::string_view doing = "appending to the file";
    auto file = open_regular_file(descriptor(handle_), name, O_WRONLY | O_APPEND, doing);
    if (!file) {
        return std::unexpected(file.error());
    }
    const std::error_code written =
        write_all(descriptor(*file),
                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (written) {
        return std::unexpected(system_error(written, doing));
    }
    return close_now(*file, doing);
}

// Records identity and size from one fstat of the open file. These are the reference values that
// unchanged() and still_at_path() compare with later.
std::expected<HeldFile, SystemError> OwnFolder::hold_file(std::string_view name) const {
    constexpr std::string_view doing = "opening the file";
    auto file = open_regular_file(descriptor(handle_), name, O_RDONLY, doing);
    if (!file) {
        return std::unexpected(file.error());
    }
    struct stat status {};
    if (::fstat(descriptor(*file), &status) != 0) {
        return std::unexpected(system_error(last_error(), doing));
    }
    return HeldFile(path_ / name, std::move(*file), identity_from(status),
                    static_cast<std::uint64_t>(status.st_size));
}

std::expected<void, SystemError> HeldFile::unchanged() const {
    constexpr std::string_view doing = "checking the held file";
    struct stat held {};
    if (::fstat(descriptor(handle_), &held) != 0) {
        return std::unexpected(system_error(last_error(), doing));
    }
    // The identity covers device, inode and modification time. The size is compared as well, which
    // catches a change the timestamp is too coarse to show: a file held at 100 bytes and grown to
    // 110 fails even with an equal time.
    if (identity_from(held) != opened_ || static_cast<std::uint64_t>(held.st_size) != size_) {
        return std::unexpected(detail::changed_since_opened(doing));
    }
    return {};
}

// Two checks are needed: the first shows that the held file is as it was when opened, the second
// that the path still leads to that same file. A new file with identical content at the path
// fails, because its inode differs.
std::expected<void, SystemError> HeldFile::still_at_path() const {
    if (auto same = unchanged(); !same) {
        return same;
    }
    constexpr std::string_view doing = "checking the held file's path";
    // Looked at as whoever is handed the path will look at it: links followed.
    struct stat named {};
    if (::stat(path_.c_str(), &named) != 0) {
        return std::unexpected(system_error(last_error(), doing));
    }
    if (identity_from(named) != opened_ || static_cast<std::uint64_t>(named.st_size) != size_) {
        return std::unexpected(detail::changed_since_opened(doing));
    }
    return {};
}

std::expected<void, SystemError> HeldFile::allow_owner_execute() const {
    constexpr std::string_view doing = "making the file executable";
    struct stat status {};
    if (::fstat(descriptor(handle_), &status) != 0) {
        return std::unexpected(system_error(last_error(), doing));
    }
    // Working through the descriptor changes the held file even if its path now names another. The
    // mask keeps the permission bits and drops the file type, so 0640 becomes 0740. A mode change
    // leaves the modification time alone, so unchanged() still succeeds afterwards.
    if (::fchmod(descriptor(handle_), (status.st_mode & 07777) | S_IXUSR) != 0) {
        return std::unexpected(system_error(last_error(), doing));
    }
    return {};
}

}  // namespace solvane::platform
