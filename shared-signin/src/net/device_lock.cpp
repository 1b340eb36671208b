#include "net/device_lock.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <thread>
#include <utility>

#include "net/signin_files.hpp"

namespace solvane::signin {

class DeviceLockAccess {
public:
    static DeviceLock held(std::filesystem::path path) { return DeviceLock(std::move(path)); }
};

namespace {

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

LockError io_error(int error_number) {
    return {LockErrorKind::Io, std::error_code(error_number, std::generic_category()).message()};
}

}  // namespace

DeviceLock::DeviceLock(DeviceLock&& other) noexcept
    : path_(std::move(other.path_)), held_(std::exchange(other.held_, false)) {}

DeviceLock& DeviceLock::operator=(DeviceLock&& other) noexcept {
    if (this != &other) {
        release_device_lock(*this);
        path_ = std::move(other.path_);
        held_ = std::exchange(other.held_, false);
    }
    return *this;
}

DeviceLock::~DeviceLock() {
    release_device_lock(*this);
}

bool lock_is_stale(std::chrono::system_clock::time_point file_time,
                   std::chrono::system_clock::time_point wall_now) {
    // Compared without subtracting the file's time, which may lie at the clock's far end.
    return wall_now >= file_time && wall_now - lock_stale_after > file_time;
}

std::expected<DeviceLock, LockError> acquire_device_lock(const std::filesystem::path& dir,
                                                         std::chrono::nanoseconds timeout) {
    return acquire_device_lock(dir, timeout, [] { return std::chrono::system_clock::now(); });
}

std::expected<DeviceLock, LockError> acquire_device_lock(const std::filesystem::path& dir,
                                                         std::chrono::nanoseconds timeout,
                                                         const WallClock& wall_clock) {
    if (const auto error = files::create_signin_dir(dir)) {
        return std::unexpected(LockError{LockErrorKind::Io, error.message()});
    }
    const auto lock_path = dir / "device.lock";
    const auto start = std::chrono::steady_clock::now();
    while (true) {
        const int fd = ::open(lock_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            // Nothing reads the holder's id; a failed write does not matter.
            files::write_all(fd, std::to_string(::getpid()) + "\n");
            ::close(fd);
            return DeviceLockAccess::held(lock_path);
        }
        const int open_errno = errno;
        if (open_errno == EINTR) {
            continue;
        }
        if (open_errno != EEXIST) {
            return std::unexpected(io_error(open_errno));
        }
        const auto file_time = modification_time(lock_path);
        if (file_time && lock_is_stale(*file_time, wall_clock())) {
            std::error_code remove_error;
            std::filesystem::remove(lock_path, remove_error);
            if (!remove_error) {
                continue;  // the abandoned lock is gone: try again at once
            }
            // A stale lock that cannot be removed is waited for like a fresh one, so that the
            // waiter neither spins nor waits past its time-out.
        }
        if (std::chrono::steady_clock::now() - start >= timeout) {
            return std::unexpected(LockError{LockErrorKind::Busy, {}});
        }
        std::this_thread::sleep_for(lock_poll_interval);
    }
}

void release_device_lock(DeviceLock& lock) {
    if (!lock.held_) {
        return;
    }
    std::error_code ignored;
    std::filesystem::remove(lock.path_, ignored);
    lock.held_ = false;
}

}  // namespace solvane::signin
