#pragma once
// The device lock: "device.lock" in the sign-in directory. While the file exists the lock is
// held; it is taken by an exclusive create and released by removing the file. The platform's
// programs share the protocol: a lock file older than 20 seconds counts as abandoned and may be
// removed by a waiter. This program replaces an abandoned file only while it is still the one
// it judged, so that two waiters never both take it over.

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/files.hpp"

namespace solvane::signin {

inline constexpr std::chrono::seconds lock_stale_after{20};
inline constexpr std::chrono::milliseconds lock_poll_interval{40};

enum class LockErrorKind {
    io,    // the directory or the lock file could not be made; `text` says why
    busy,  // the time-out ran out while another holder kept a fresh lock
};

struct LockError {
    LockErrorKind kind;
    std::string text;  // the operating system's description for io; empty for busy
};

// A held lock. Ending the guard releases it, on every path out of the locked section.
class DeviceLock {
public:
    DeviceLock(DeviceLock&& other) noexcept;
    DeviceLock& operator=(DeviceLock&& other) noexcept;
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;
    ~DeviceLock();

    const std::filesystem::path& path() const { return path_; }
    bool held() const { return held_; }

private:
    friend class DeviceLockAccess;
    DeviceLock(std::filesystem::path path, std::optional<platform::FileIdentity> file)
        : path_(std::move(path)), file_(file), held_(true) {}
    friend void release_device_lock(DeviceLock& lock);

    std::filesystem::path path_;
    std::optional<platform::FileIdentity> file_;  // the lock file this guard made
    bool held_ = false;
};

// Takes the lock in `dir` (created with its parents when missing), waiting up to `timeout`
// while a fresh lock is held; the first attempt is always made, so a zero time-out still takes
// a free lock.
std::expected<DeviceLock, LockError> acquire_device_lock(const std::filesystem::path& dir,
                                                         std::chrono::nanoseconds timeout);

// The same, reading the wall clock through `wall_clock` to judge a lock file's age.
using WallClock = std::function<std::chrono::system_clock::time_point()>;
std::expected<DeviceLock, LockError> acquire_device_lock(const std::filesystem::path& dir,
                                                         std::chrono::nanoseconds timeout,
                                                         const WallClock& wall_clock);

// Removes the lock file if the guard still holds it (errors ignored); a second call does
// nothing. Only the file the guard made is removed: a holder whose lock was taken over as
// abandoned leaves the new holder's file alone.
void release_device_lock(DeviceLock& lock);

// A lock file last modified at `file_time` is stale when the wall clock is not behind it and
// is more than 20 seconds past it. A file dated in the future is never stale.
bool lock_is_stale(std::chrono::system_clock::time_point file_time,
                   std::chrono::system_clock::time_point wall_now);

}  // namespace solvane::signin
