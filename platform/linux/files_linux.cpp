#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/files.hpp"
#include "posix_io.hpp"
#include "private_folder.hpp"

namespace solvane::platform {
namespace {

using TimePoint = std::chrono::system_clock::time_point;

// File systems keep dates the clock's nanoseconds cannot hold (ext4 goes up to the year 2446);
// such a date stays at the far end it lies on instead of overflowing.
TimePoint modified_at(const struct stat& status) {
    constexpr auto clock_seconds =
        std::chrono::floor<std::chrono::seconds>(TimePoint::duration::max()).count() - 1;
    if (status.st_mtim.tv_sec > clock_seconds) {
        return TimePoint::max();
    }
    if (status.st_mtim.tv_sec < -clock_seconds) {
        return TimePoint::min();
    }
    const auto since_epoch = std::chrono::seconds(status.st_mtim.tv_sec) +
                             std::chrono::nanoseconds(status.st_mtim.tv_nsec);
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(since_epoch));
}

// Writes `content` into the new file `fd` and closes it; gives the file's identity as written
// (looked at through the descriptor, which no renaming can change).
std::optional<FileIdentity> finish_new_file(int fd, std::string_view content) {
    (void)write_all(fd, content);
    struct stat status {};
    std::optional<FileIdentity> made;
    if (::fstat(fd, &status) == 0) {
        made = identity_from(status);
    }
    ::close(fd);
    return made;
}

// Nothing when the open file is a regular file; otherwise why it is refused.
std::error_code unless_regular_file(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return last_error();
    }
    return S_ISREG(status.st_mode) ? std::error_code()
                                   : std::make_error_code(std::errc::invalid_argument);
}

// An exclusive advisory lock on a folder for as long as it lives, so that the programs that
// take it check and change the folder's entries one at a time. Without one (a file system that
// has no such locks) the work goes on unguarded.
class FolderGuard {
public:
    explicit FolderGuard(const std::filesystem::path& dir)
        : fd_(open_file(dir.empty() ? std::filesystem::path(".") : dir, O_RDONLY | O_DIRECTORY)) {
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    FolderGuard(const FolderGuard&) = delete;
    FolderGuard& operator=(const FolderGuard&) = delete;
    ~FolderGuard() {
        if (fd_ >= 0) {
            ::close(fd_);  // gives the lock back
        }
    }

private:
    int fd_;
};

}  // namespace

FileIdentity identity_from(const struct stat& status) {
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino), modified_at(status)};
}

std::filesystem::path temp_folder_location() {
    // An empty TMPDIR counts as unset; TMP, TEMP and the like are not Linux conventions.
    const char* tmpdir = std::getenv("TMPDIR");
    return tmpdir != nullptr && *tmpdir != '\0' ? std::filesystem::path(tmpdir) : "/tmp";
}

std::error_code detail::make_private_folder(const std::filesystem::path& folder) {
    return ::mkdir(folder.c_str(), 0700) == 0 ? std::error_code() : last_error();
}

bool is_own_directory(const std::filesystem::path& dir) {
    struct stat info {};
    return ::stat(dir.c_str(), &info) == 0 && is_own_folder_status(info);
}

std::expected<std::optional<FileIdentity>, SystemError> create_exclusive(
    const std::filesystem::path& path, std::string_view content) {
    const int fd = open_file(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
        return std::unexpected(system_error(last_error(), "creating the file"));
    }
    return finish_new_file(fd, content);
}

std::expected<void, SystemError> write_no_follow(const std::filesystem::path& path,
                                                 std::string_view content) {
    constexpr std::string_view doing = "writing the file";
    // Without waiting, should a FIFO stand there; truncated only once it is known to be a file.
    const int fd = open_file(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) {
        return std::unexpected(system_error(last_error(), doing));
    }
    std::error_code written = unless_regular_file(fd);
    if (!written && ::ftruncate(fd, 0) != 0) {
        written = last_error();
    }
    if (!written) {
        written = write_all(fd, content);
    }
    const std::error_code closed = ::close(fd) == 0 ? std::error_code() : last_error();
    if (written || closed) {
        return std::unexpected(system_error(written ? written : closed, doing));
    }
    return {};
}

std::expected<std::string, SystemError> read_regular_file(const std::filesystem::path& path,
                                                          std::size_t limit) {
    constexpr std::string_view doing = "reading the file";
    const int fd = open_file(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return std::unexpected(system_error(last_error(), doing));
    }
    std::string content;
    std::error_code failure = unless_regular_file(fd);
    char buffer[4096];
    // One byte past the limit tells that the file is too large.
    while (!failure && content.size() <= limit) {
        const std::size_t wanted = std::min(sizeof buffer, limit - content.size() + 1);
        const ssize_t count = ::read(fd, buffer, wanted);
        if (count > 0) {
            content.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            failure = last_error();
        }
    }
    ::close(fd);
    if (!failure && content.size() > limit) {
        failure = std::make_error_code(std::errc::file_too_large);
    }
    if (failure) {
        return std::unexpected(system_error(failure, doing));
    }
    return content;
}

std::expected<FileIdentity, SystemError> file_identity(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return std::unexpected(system_error(last_error(), "looking at the file"));
    }
    return identity_from(status);
}

std::expected<std::chrono::system_clock::time_point, SystemError> modification_time(
    const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::unexpected(system_error(last_error(), "reading the modification time"));
    }
    return modified_at(status);
}

std::expected<Removal, SystemError> remove_if_same(const std::filesystem::path& path,
                                                   const FileIdentity& judged) {
    // Every program that removes a file this way holds the folder's lock from the look to the
    // removal, so none of them can replace the file in between.
    const FolderGuard guard(path.parent_path());
    const auto found = file_identity(path);
    if (!found) {
        return Removal::missing;
    }
    if (*found != judged) {
        return Removal::other_file;
    }
    if (::unlink(path.c_str()) == 0 || (errno == EISDIR && ::rmdir(path.c_str()) == 0)) {
        return Removal::done;
    }
    if (errno == ENOENT) {
        return Removal::missing;
    }
    return std::unexpected(system_error(last_error(), "removing the file"));
}

}  // namespace solvane::platform
