// The device lock's staleness rule at every pair of times, and the lock taken over a real lock
// file of any content exactly when the rule says it is stale.

#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.hpp"
#include "scratch_dir.hpp"
#include "signin/device_lock.hpp"

namespace {

using Time = std::chrono::system_clock::time_point;
using std::chrono::nanoseconds;

// Stale: the wall clock is more than 20 seconds past the file's time, in arithmetic wide
// enough for any two times.
bool stale(Time file_time, Time wall_now) {
    const auto file = static_cast<__int128>(file_time.time_since_epoch().count());
    const auto wall = static_cast<__int128>(wall_now.time_since_epoch().count());
    return wall - file > nanoseconds(solvane::signin::lock_stale_after).count();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const Time file_time{nanoseconds(provider.ConsumeIntegral<std::int64_t>())};
    const Time wall_now{nanoseconds(provider.ConsumeIntegral<std::int64_t>())};
    if (solvane::signin::lock_is_stale(file_time, wall_now) != stale(file_time, wall_now)) {
        std::abort();
    }

    // Another holder's file, judged by a wall clock near its time or anywhere.
    const auto path = solvane::fuzzing::scratch_dir("lock-fuzz") / "device.lock";
    const auto offset =
        nanoseconds(provider.ConsumeIntegralInRange<std::int64_t>(-40'000'000'000, 40'000'000'000));
    const bool near = provider.ConsumeBool();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << provider.ConsumeRemainingBytesAsString();
    const auto planted = solvane::platform::file_identity(path);
    if (!planted) {
        std::abort();
    }
    const Time judged_at = near ? planted->modified + offset : wall_now;
    auto lock = solvane::signin::acquire_device_lock(solvane::fuzzing::scratch_dir("lock-fuzz"),
                                                     nanoseconds(0), [&] { return judged_at; });
    if (lock.has_value() != stale(planted->modified, judged_at) ||
        (!lock && lock.error().kind != solvane::signin::LockErrorKind::busy)) {
        std::abort();
    }
    if (lock) {
        solvane::signin::release_device_lock(*lock);
    }
    return 0;
}
