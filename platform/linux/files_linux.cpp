#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/files.hpp"
#include "posix_io.hpp"
#include "private_folder.hpp"

namespace solvane::platform {
namespace {

// open(2), retried when interrupted.
int open_file(const std::filesystem::path& path, int flags, mode_t mode = 0) {
    while (true) {
        const int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EINTR) {
            return fd;
        }
    }
}

}  // namespace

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
    return ::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

std::error_code create_exclusive(const std::filesystem::path& path, std::string_view content) {
    const int fd = open_file(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
        return last_error();
    }
    (void)write_all(fd, content);
    ::close(fd);
    return {};
}

std::error_code write_no_follow(const std::filesystem::path& path, std::string_view content) {
    const int fd = open_file(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        return last_error();
    }
    const std::error_code written = write_all(fd, content);
    const std::error_code closed = ::close(fd) == 0 ? std::error_code() : last_error();
    return written ? written : closed;
}

std::expected<std::string, std::error_code> read_file(const std::filesystem::path& path) {
    const int fd = open_file(path, O_RDONLY);
    if (fd < 0) {
        return std::unexpected(last_error());
    }
    std::string content;
    char buffer[4096];
    std::error_code failure;
    while (true) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            content.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            failure = last_error();
            break;
        }
    }
    ::close(fd);
    if (failure) {
        return std::unexpected(failure);
    }
    return content;
}

std::optional<std::chrono::system_clock::time_point> modification_time(
    const std::filesystem::path& path) {
    using TimePoint = std::chrono::system_clock::time_point;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    // File systems keep dates the clock's nanoseconds cannot hold (ext4 goes up to the year
    // 2446); such a date stays at the far end it lies on instead of overflowing.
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

}  // namespace solvane::platform
