#include "signin/device_lock.hpp"

#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/files.hpp"
#include "platform/process.hpp"

namespace solvane::signin {

class DeviceLockAccess {
public:
    static DeviceLock held(std::filesystem::path path, std::optional<platform::FileIdentity> file) {
        return {std::move(path), file};
    }
};

namespace {

LockError io_error(const platform::SystemError& error) {
    return {LockErrorKind::io, error.text()};
}

}  // namespace

DeviceLock::DeviceLock(DeviceLock&& other) noexcept
    : path_(std::move(other.path_)), file_(other.file_), held_(std::exchange(other.held_, false)) {}

DeviceLock& DeviceLock::operator=(DeviceLock&& other) noexcept {
    if (this != &other) {
        release_device_lock(*this);
        path_ = std::move(other.path_);
        file_ = other.file_;
        held_ = std::exchange(other.held_, false);
    }
    return *this;
}

DeviceLock::~DeviceLock() {
    release_device_lock(*this);
}

bool lock_is_stale(std::chrono::system_clock::time_point file_time,
                   std::chrono::system_clock::time_point wall_now) {
    // Neither time is subtracted from the other, as either may lie at a far end of the clock;
    // no time lies more than 20 seconds before a wall clock that is within 20 seconds of the
    // clock's earliest time.
    using Time = std::chrono::system_clock::time_point;
    return wall_now >= file_time && wall_now > Time::min() + lock_stale_after &&
           wall_now - lock_stale_after > file_time;
}

std::expected<DeviceLock, LockError> acquire_device_lock(const std::filesystem::path& dir,
                                                         std::chrono::nanoseconds timeout) {
    return acquire_device_lock(dir, timeout, [] { return std::chrono::system_clock::now(); });
}

std::expected<DeviceLock, LockError> acquire_device_lock(const std::filesystem::path& dir,
                                                         std::chrono::nanoseconds timeout,
                                                         const WallClock& wall_clock) {
    if (const auto made = platform::create_private_directory(dir); !made) {
        return std::unexpected(io_error(made.error()));
    }
    const auto lock_path = dir / "device.lock";
    // Nothing reads the holder's id; a failed write does not matter.
    const std::string holder_id = std::to_string(platform::current_process_id()) + "\n";
    const auto start = std::chrono::steady_clock::now();
    while (true) {
        const auto created = platform::create_exclusive(lock_path, holder_id);
        if (created) {
            return DeviceLockAccess::held(lock_path, *created);
        }
        if (created.error().code != std::errc::file_exists) {
            return std::unexpected(io_error(created.error()));
        }
        // An abandoned lock is removed only while it is still the file judged stale: a waiter
        // that removed it by its name could remove the file that another waiter had just made
        // in its place, and both would hold the lock.
        const auto judged = platform::file_identity(lock_path);
        if (judged && lock_is_stale(judged->modified, wall_clock())) {
            const auto removal = platform::remove_if_same(lock_path, *judged);
            if (removal == platform::Removal::done || removal == platform::Removal::missing) {
                continue;  // the lock is free now: try again at once
            }
            // A stale lock that cannot be removed, or another file in its place, is waited for
            // like a fresh one, so that the waiter neither spins nor waits past its time-out.
        }
        if (std::chrono::steady_clock::now() - start >= timeout) {
            return std::unexpected(LockError{LockErrorKind::busy, {}});
        }
        std::this_thread::sleep_for(lock_poll_interval);
    }
}

void release_device_lock(DeviceLock& lock) {
    if (!lock.held_) {
        return;
    }
    if (lock.file_) {
        (void)platform::remove_if_same(lock.path_, *lock.file_);
    } else {
        std::error_code ignored;  // the made file could not be looked at: removed by its name
        std::filesystem::remove(lock.path_, ignored);
    }
    lock.held_ = false;
}

}  // namespace solvane::signin
