// The device lock on real files, and several processes contending for it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "signin/device_lock.hpp"
#include "signin/signout_marker.hpp"
#include "signin_test_support.hpp"

namespace solvane::signin {
namespace {

using namespace std::chrono_literals;
using test_support::read_file;
using test_support::TempDir;
using SystemTime = std::chrono::system_clock::time_point;

// Sets both access and modification time. The final argument of 0 makes utimensat follow a link,
// so a test that must age a link itself calls utimensat directly. ASSERT_EQ in a helper returns
// only from the helper: after a failure here the calling test still runs on.
void set_mtime(const std::filesystem::path& path, SystemTime time) {
    const auto since_epoch = time.time_since_epoch();
    // Floor rather than truncation keeps the remainder non-negative for times before 1970, as
    // tv_nsec requires: -0.5 s becomes -1 s plus 500000000 ns.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch);
    timespec times[2];
    times[0].tv_sec = seconds.count();
    // The remainder's tick count is stored as nanoseconds, so this relies on a system clock that
    // ticks in nanoseconds, as libstdc++'s does.
    times[0].tv_nsec = static_cast<long>((since_epoch - seconds).count());
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A lock file left by another holder: its content is not this process's id.
void plant_lock(const std::filesystem::path& dir, SystemTime mtime) {
    std::filesystem::create_directories(dir);
    // Write first, date second: writing sets the modification time to the present and would undo
    // the planted age.
    test_support::write_file(dir / "device.lock", "other holder\n");
    set_mtime(dir / "device.lock", mtime);
}

// What a lock file taken by this process is expected to hold: the process id and a newline. It is
// the same for every thread and every lock object here.
const std::string own_content = std::to_string(getpid()) + "\n";

TEST(DeviceLock, MakesTheDirectoryForItsOwnerOnly) {
    TempDir temp;
    // A trailing separator names the same folder.
    for (const std::string name : {"plain", "trailing/", "twice//"}) {
        // The parent "missing" does not exist on the first pass either, so acquiring has to create
        // more than one level.
        const auto dir = temp.path() / "missing" / name;
        auto lock = acquire_device_lock(dir, 0s);
        ASSERT_TRUE(lock) << lock.error().text;
        // The mask drops the set-id and sticky bits; the remaining bits must be exactly 0700,
        // which does not depend on a usual umask.
        EXPECT_EQ(std::filesystem::status(dir).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all)
            << name;
    }
}

// Another user may make the folder first in a shared temporary folder; then it is not used.
TEST(DeviceLock, RefusesAFolderOfAnotherUser) {
    // Only root may give a folder away with chown. Root can also write in it regardless of its
    // mode, so the refusals below must come from a check of the owner, not from a failed system
    // call.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "making a folder of another user needs root";
    }
    TempDir temp;
    const auto dir = temp.path() / "foreign";
    std::filesystem::create_directories(dir);
    test_support::write_file(dir / "signed-out-at", "9000\n");
    ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);

    auto lock = acquire_device_lock(dir, 0s);
    ASSERT_FALSE(lock);
    EXPECT_EQ(lock.error().kind, LockErrorKind::io);
    EXPECT_FALSE(std::filesystem::exists(dir / "device.lock"));
    // 0 is the answer for "no sign-out known", so the 9000 in the file must not come through.
    EXPECT_EQ(read_signed_out_at(dir), 0) << "a forged marker tells nothing";
    EXPECT_FALSE(write_signed_out_at(dir, 1));
    EXPECT_EQ(read_file(dir / "signed-out-at"), "9000\n");
}

// A folder that its group or others may write in could hold files of another user's making
// (a lock dated years ahead, a forged marker); it is not used, whoever owns it.
TEST(SigninFolder, IsUsedOnlyWhenNoOneElseMayWriteInIt) {
    struct Case {
        unsigned mode;
        bool used;
    };
    // The rule in these rows: a folder is used when neither 020 nor 002 is set in its mode.
    // Reading by others is fine (0755), one write bit is enough to refuse (0702), and the sticky
    // bit in 01777 does not make up for it.
    const std::vector<Case> cases = {
        {0700, true},  {0750, true},  {0755, true},  {0770, false},
        {0730, false}, {0702, false}, {0777, false}, {01777, false},
    };
    for (const auto& c : cases) {
        TempDir temp;
        const auto dir = temp.path() / "signin";
        std::filesystem::create_directories(dir);
        test_support::write_file(dir / "signed-out-at", "9000\n");
        // The mode is set after the marker is written, and explicitly, so the umask has no part in
        // it.
        std::filesystem::permissions(dir, static_cast<std::filesystem::perms>(c.mode));
        // Printed in decimal, so a failure for mode 0700 shows 448 and one for 0755 shows 493.
        const auto mode = std::to_string(c.mode);

        // Read before the write further down, which replaces 9000 with 1 in the folders that are
        // used.
        EXPECT_EQ(read_signed_out_at(dir), c.used ? 9000 : 0) << mode;
        auto lock = acquire_device_lock(dir, 0s);
        EXPECT_EQ(lock.has_value(), c.used) << mode;
        if (!lock) {
            EXPECT_EQ(lock.error().kind, LockErrorKind::io) << mode;
            EXPECT_FALSE(std::filesystem::exists(dir / "device.lock")) << mode;
        }
        // In a used folder the lock is still held here, so writing the marker must work while this
        // process holds the lock.
        EXPECT_EQ(write_signed_out_at(dir, 1), c.used) << mode;
        EXPECT_EQ(read_file(dir / "signed-out-at"), c.used ? "1\n" : "9000\n") << mode;
    }
}

TEST(DeviceLock, TakesAFreeLockAndReleasesIt) {
    TempDir temp;
    const auto dir = temp.path() / "missing" / "parents";
    auto lock = acquire_device_lock(dir, 0s);
    ASSERT_TRUE(lock) << lock.error().text;
    EXPECT_TRUE(lock->held());
    EXPECT_EQ(lock->path(), dir / "device.lock");
    EXPECT_EQ(read_file(dir / "device.lock"), own_content);

    // Releasing changes the object as well as the disk: it stops being held, and that is what
    // makes the second release below harmless.
    release_device_lock(*lock);
    EXPECT_FALSE(lock->held());
    EXPECT_FALSE(std::filesystem::exists(dir / "device.lock"));

    // A second release must not remove a lock someone else took meanwhile.
    plant_lock(dir, std::chrono::system_clock::now());
    release_device_lock(*lock);
    EXPECT_TRUE(std::filesystem::exists(dir / "device.lock"));
}

TEST(DeviceLock, TheGuardReleasesOnEveryWayOut) {
    TempDir temp;
    const auto file = temp.path() / "device.lock";
    {
        auto lock = acquire_device_lock(temp.path(), 0s);
        ASSERT_TRUE(lock);
        // The move hands over the duty to remove the file. At the end of the block `moved` is
        // destroyed first and removes it; `lock` then has nothing left to release.
        auto moved = std::move(*lock);
        EXPECT_TRUE(moved.held());
        // Moving out of the result does not empty it: it still contains a lock object, so asking
        // that object is valid and it must answer that it no longer holds.
        EXPECT_FALSE(lock->held());
        EXPECT_TRUE(std::filesystem::exists(file));
    }
    EXPECT_FALSE(std::filesystem::exists(file));

    auto early_return = [&]() -> bool {
        auto lock = acquire_device_lock(temp.path(), 0s);
        if (!lock) {
            return false;
        }
        // The return value is computed before the local lock is destroyed, so this yields true
        // while the file is gone once the caller has the answer.
        return std::filesystem::exists(file);
    };
    EXPECT_TRUE(early_return());
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(DeviceLock, ASecondAcquireWaitsLikeAnyOtherAndGivesUp) {
    TempDir temp;
    auto held = acquire_device_lock(temp.path(), 0s);
    ASSERT_TRUE(held);
    // Covers a single try and a real wait. The second value is converted because a braced list in
    // a range-for needs one element type.
    for (const auto timeout : {0ns, std::chrono::nanoseconds(200ms)}) {
        auto second = acquire_device_lock(temp.path(), timeout);
        // The file already holds this process's own id, yet the second acquire fails: the lock is
        // not re-entrant, so code that holds it must not acquire it again.
        ASSERT_FALSE(second);
        EXPECT_EQ(second.error().kind, LockErrorKind::busy);
    }
    EXPECT_TRUE(held->held());
    EXPECT_EQ(read_file(temp.path() / "device.lock"), own_content) << "the holder's file stays";
}

TEST(LockStaleness, CountsOnlyMoreThanTwentySecondsInThePast) {
    // The uneven nanoseconds would expose a comparison that rounds to whole seconds.
    const SystemTime file_time{std::chrono::seconds(1700000000) + 123456789ns};
    struct Case {
        const char* name;
        std::chrono::nanoseconds age;
        bool stale;
    };
    // The limit is strict: an age of exactly 20 s is still fresh, and 100 ns more makes it stale.
    // Negative ages stand for files dated after the clock and are not stale.
    const std::vector<Case> cases = {
        {"just made", 0ns, false},
        {"ten seconds old", 10s, false},
        {"exactly twenty seconds old", 20s, false},
        {"twenty seconds and 100 ns old", 20s + 100ns, true},
        {"an hour old", 1h, true},
        {"dated a second ahead", -1s, false},
        {"dated a day ahead", -24h, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lock_is_stale(file_time, file_time + c.age), c.stale) << c.name;
    }
}

TEST(LockStaleness, HoldsAtTheClocksFarEnds) {
    const auto now = std::chrono::system_clock::now();
    EXPECT_FALSE(lock_is_stale(SystemTime::max(), now));
    // With a signed 64-bit nanosecond count, `now - min()` does not fit, so a plain subtraction
    // would overflow here instead of giving a huge age.
    EXPECT_TRUE(lock_is_stale(SystemTime::min(), now));
    // A wall clock near the earliest time: the rule holds there too.
    struct Case {
        SystemTime file_time;
        SystemTime wall_now;
        bool stale;
    };
    // These rows rule out the simple rewrites of the comparison. `wall_now - 20s` overflows for a
    // clock at min() + 5s, and `file_time + 20s` overflows for a file dated max(). The last row,
    // 21 s apart at the top end, must still come out as stale.
    const Case cases[] = {
        {SystemTime::min(), SystemTime::min(), false},
        {SystemTime::min(), SystemTime::min() + 5s, false},
        {SystemTime::min() + 1s, SystemTime::min() + 19s, false},
        {SystemTime::min(), SystemTime::min() + 20s, false},
        {SystemTime::min(), SystemTime::min() + 20s + 1ns, true},
        {SystemTime::max(), SystemTime::max(), false},
        {SystemTime::max() - 21s, SystemTime::max(), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lock_is_stale(c.file_time, c.wall_now), c.stale)
            << c.file_time.time_since_epoch().count() << " "
            << c.wall_now.time_since_epoch().count();
    }
}

TEST(DeviceLock, JudgesAnotherHoldersFileByItsAge) {
    // The odd 500 ns need a file system that keeps such fine times. If they were cut off, the file
    // would read 500 ns older and the row of exactly twenty seconds would count as stale.
    const SystemTime file_time{std::chrono::seconds(1700000000) + 500ns};
    struct Case {
        const char* name;
        std::chrono::nanoseconds age;  // wall clock minus the file's time
        bool taken;
    };
    const std::vector<Case> cases = {
        {"fresh", 1s, false},
        {"exactly twenty seconds old", 20s, false},
        {"twenty seconds and 100 ns old", 20s + 100ns, true},
        {"dated in the future", -5s, false},
        {"dated ten years ahead", -std::chrono::years(10), false},
    };
    for (const auto& c : cases) {
        TempDir temp;
        plant_lock(temp.path(), file_time);
        const auto wall_now = file_time + c.age;
        // The third argument stands in for the wall clock. It returns one fixed time, so the time
        // the test itself takes cannot push a row over the limit.
        auto lock = acquire_device_lock(temp.path(), 0s, [&] { return wall_now; });
        EXPECT_EQ(lock.has_value(), c.taken) << c.name;
        if (lock) {
            EXPECT_EQ(read_file(temp.path() / "device.lock"), own_content) << c.name;
        } else {
            EXPECT_EQ(lock.error().kind, LockErrorKind::busy) << c.name;
            // A refused attempt must leave the other holder's file as it was, content included.
            EXPECT_EQ(read_file(temp.path() / "device.lock"), "other holder\n") << c.name;
        }
    }
}

TEST(DeviceLock, TakesOverAStaleFileByTheRealClock) {
    TempDir temp;
    // No clock is passed in this test, so the default one is used. Time passing between planting
    // and acquiring only adds to the age, so the narrow 100 ns margin cannot make the test flaky.
    plant_lock(temp.path(), std::chrono::system_clock::now() - 20s - 100ns);
    auto lock = acquire_device_lock(temp.path(), 0s);
    ASSERT_TRUE(lock);
    EXPECT_EQ(read_file(temp.path() / "device.lock"), own_content);
}

TEST(DeviceLock, AHolderWhoseLockWasTakenOverLeavesTheNewHoldersFile) {
    TempDir temp;
    auto first = acquire_device_lock(temp.path(), 0s);
    ASSERT_TRUE(first);
    const auto lock_file = temp.path() / "device.lock";
    // Ages the file under a holder that is still alive; age alone decides, so the next acquire may
    // take the lock from it.
    set_mtime(lock_file, std::chrono::system_clock::now() - 1h);  // held too long: abandoned
    auto second = acquire_device_lock(temp.path(), 0s);
    ASSERT_TRUE(second);
    // Both holders live in this process, so their files have the same content. Release must
    // therefore tell its own file from a successor's by something other than the id written in it.
    release_device_lock(*first);
    EXPECT_TRUE(std::filesystem::exists(lock_file)) << "the new holder's file was removed";
    EXPECT_FALSE(acquire_device_lock(temp.path(), 0s)) << "the lock is still held";
    release_device_lock(*second);
    EXPECT_FALSE(std::filesystem::exists(lock_file));
    // Taking over must also clean up after itself: no helper or renamed file may stay behind.
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

TEST(DeviceLock, NeverCountsAFutureFileAsStale) {
    TempDir temp;
    plant_lock(temp.path(), std::chrono::system_clock::now() + 1h);
    // A non-zero time-out also covers the repeated tries: the file must still be there after the
    // waiting, not only after the first look.
    auto lock = acquire_device_lock(temp.path(), 200ms);
    ASSERT_FALSE(lock);
    EXPECT_EQ(lock.error().kind, LockErrorKind::busy);
    EXPECT_TRUE(std::filesystem::exists(temp.path() / "device.lock"));
}

// A link in the lock's place is judged by its own age and removed as itself; its target, which
// may be anyone's file, is neither looked at nor touched.
TEST(DeviceLock, JudgesALinkInTheLocksPlaceAsItself) {
    struct Case {
        const char* name;
        std::chrono::seconds link_age;
        std::optional<std::chrono::seconds> target_age;  // nullopt: the link leads nowhere
        bool taken;
    };
    // Link and target have opposite ages in the first two rows, so judging the target instead of
    // the link would give the wrong result in both.
    const std::vector<Case> cases = {
        {"fresh link to an old file", 0s, 1h, false},
        {"old link to a fresh file", 1h, 0s, true},
        {"old link to nothing", 1h, std::nullopt, true},
    };
    for (const auto& c : cases) {
        TempDir temp;
        const auto target = temp.path() / "target";
        const auto lock_file = temp.path() / "device.lock";
        const auto now = std::chrono::system_clock::now();
        if (c.target_age) {
            test_support::write_file(target, "target\n");
            set_mtime(target, now - *c.target_age);
        }
        std::filesystem::create_symlink(target, lock_file);
        // Rounding down makes the link up to a second older than the row says, far from the 20 s
        // limit in either direction.
        const auto link_time = std::chrono::floor<std::chrono::seconds>(now - c.link_age);
        const timespec times[2] = {{link_time.time_since_epoch().count(), 0},
                                   {link_time.time_since_epoch().count(), 0}};
        // Without AT_SYMLINK_NOFOLLOW this would date the target instead, and fail in the row
        // where there is no target.
        ASSERT_EQ(utimensat(AT_FDCWD, lock_file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);

        auto lock = acquire_device_lock(temp.path(), 0s);
        EXPECT_EQ(lock.has_value(), c.taken) << c.name;
        // When taken, the link has been replaced by a regular file; when refused, the link itself
        // is still in place.
        EXPECT_EQ(std::filesystem::is_symlink(lock_file), !c.taken) << c.name;
        if (lock) {
            EXPECT_EQ(read_file(lock_file), own_content) << c.name;
        }
        // In the row without a target the result must stay empty. Creating the lock by writing
        // through the dangling link would make the target appear.
        EXPECT_EQ(read_file(target),
                  c.target_age ? std::optional<std::string>("target\n") : std::nullopt)
            << c.name;
    }
}

TEST(DeviceLock, JudgesDatesBeyondTheClocksRange) {
    // 2446-05-10, the last date ext4 keeps, lies past what the clock's nanoseconds can hold.
    struct Case {
        const char* name;
        time_t mtime;
        bool taken;
    };
    // 15032385535 s is about 1.5e19 ns, above the signed 64-bit limit of about 9.2e18. Wrapped
    // around, it would read as a date in the 1860s, and a lock from the future would look stale.
    // The 1901 date fits and is simply old.
    const std::vector<Case> cases = {
        {"year 2446", 15032385535, false},
        {"year 1901", -2147483648, true},
    };
    for (const auto& c : cases) {
        TempDir temp;
        plant_lock(temp.path(), std::chrono::system_clock::now());
        // The time goes in as raw seconds because set_mtime takes a clock time point, which cannot
        // express the year 2446.
        const timespec times[2] = {{c.mtime, 0}, {c.mtime, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (temp.path() / "device.lock").c_str(), times, 0), 0);
        auto lock = acquire_device_lock(temp.path(), 0s);
        EXPECT_EQ(lock.has_value(), c.taken) << c.name;
        EXPECT_EQ(read_file(temp.path() / "device.lock"), c.taken ? own_content : "other holder\n")
            << c.name;
    }
}

TEST(DeviceLock, WaitsOutAStaleLockThatCannotBeRemoved) {
    TempDir temp;
    // A non-empty directory in the lock's place is old enough to be stale but cannot be
    // removed; the waiter must give up at its time-out instead of spinning.
    const auto blocker = temp.path() / "device.lock";
    std::filesystem::create_directories(blocker);
    test_support::write_file(blocker / "keep", "x");
    // Must follow the creation of "keep": adding an entry to a directory renews the directory's
    // modification time.
    set_mtime(blocker, std::chrono::system_clock::now() - 1h);
    auto lock = acquire_device_lock(temp.path(), 300ms);
    ASSERT_FALSE(lock);
    // The outcome is busy, not io: failing to remove a stale lock counts as the lock still being
    // taken.
    EXPECT_EQ(lock.error().kind, LockErrorKind::busy);
}

TEST(DeviceLock, ReportsAnUnusableDirectoryAsIo) {
    TempDir temp;
    test_support::write_file(temp.path() / "file", "x");
    // The parent is a regular file, so the folder can never be made. That is an error of its own
    // kind and not a time-out.
    auto lock = acquire_device_lock(temp.path() / "file" / "signin", 1s);
    ASSERT_FALSE(lock);
    EXPECT_EQ(lock.error().kind, LockErrorKind::io);
    EXPECT_FALSE(lock.error().text.empty());
}

TEST(DeviceLock, ManyWaitersOnAStaleLockNeverBothTakeItOver) {
    // Every waiter finds the abandoned lock at the same moment and tries once; the one that
    // takes it over keeps it until all have tried. A waiter that removed the stale file by its
    // name could remove the file another waiter had just made, and both would hold the lock.
    constexpr int waiters = 16;
    constexpr int trials = 600;
    TempDir temp;
    std::atomic<int> holders{0};
    std::atomic<int> most_holders{0};
    std::vector<int> takers(trials, 0);
    std::atomic<int> trial{0};
    // The extra party is the main thread. `planted` opens a trial once the stale file is in place,
    // and `tried` closes it once all 16 waiters have made their attempt.
    std::barrier planted(waiters + 1);
    std::barrier tried(waiters + 1);
    std::vector<std::thread> threads;
    threads.reserve(waiters);
    for (int w = 0; w < waiters; ++w) {
        // The threads use the test's locals by reference, so they have to be joined before the
        // test returns.
        threads.emplace_back([&] {
            while (true) {
                planted.arrive_and_wait();
                // The main thread stores the number before it reaches the barrier, so all waiters
                // read the same trial here.
                const int t = trial.load();
                if (t >= trials) {
                    return;
                }
                auto lock = acquire_device_lock(temp.path(), 0s);
                if (lock) {
                    const int now = holders.fetch_add(1) + 1;
                    int seen = most_holders.load();
                    // Raises the maximum without a mutex. A failed exchange reloads `seen`, and
                    // the loop ends once `seen` is at least `now`: with seen 1 and now 2 it stores
                    // 2, unless another thread has already stored 2 or more.
                    while (now > seen && !most_holders.compare_exchange_weak(seen, now)) {
                    }
                    // The vector holds plain ints, and two wrongful holders could count at the
                    // same time; atomic_ref keeps both counts so the trial shows 2.
                    std::atomic_ref(takers[static_cast<std::size_t>(t)]).fetch_add(1);
                }
                tried.arrive_and_wait();  // the holder keeps the lock until every waiter tried
                if (lock) {
                    // Release first, count down second. The main thread takes a count of zero to
                    // mean that the file is gone; in the other order it could still find the file
                    // or plant the next one too early.
                    release_device_lock(*lock);
                    holders.fetch_sub(1);
                }
            }
        });
    }
    const auto lock_file = temp.path() / "device.lock";
    // One round more than there are trials: the last plants nothing and only lets the waiters
    // through the first barrier to see that they should stop.
    for (int t = 0; t <= trials; ++t) {
        trial.store(t);
        if (t < trials) {
            plant_lock(temp.path(), std::chrono::system_clock::now() - 1h);
        }
        planted.arrive_and_wait();
        // The waiters have returned without reaching `tried`, so waiting there would block
        // forever.
        if (t == trials) {
            break;
        }
        tried.arrive_and_wait();
        // Released by the holder once it passed the barrier; wait for that before the next
        // trial plants its file.
        while (holders.load() != 0) {
            std::this_thread::yield();
        }
        EXPECT_FALSE(std::filesystem::exists(lock_file)) << "trial " << t;
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Exactly 1: a 2 would mean an overlap, and a 0 that no waiter ever got the lock.
    EXPECT_EQ(most_holders.load(), 1) << "two waiters held the lock at once";
    // Counts trials with exactly one taker, so a trial where nobody took the stale lock fails the
    // test just as one with two does.
    const int clean = static_cast<int>(std::ranges::count(takers, 1));
    EXPECT_EQ(clean, trials) << "trials where exactly one waiter took the abandoned lock";
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(temp.path())) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_TRUE(left.empty()) << "left in the folder: " << left.size() << " files, first "
                              << (left.empty() ? "" : left.front());
}

TEST(DeviceLock, SeveralProcessesNeverHoldItAtOnce) {
    TempDir temp;
    constexpr int processes = 4;
    constexpr int threads = 2;
    constexpr int iterations = 150;
    const std::string dir = temp.path().string();
    const std::string iterations_text = std::to_string(iterations);
    const std::string threads_text = std::to_string(threads);
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        // posix_spawn wants a null-terminated array of non-const pointers, hence the casts. The
        // pointers lead into the strings above, which outlive the loop.
        std::vector<char*> argv = {const_cast<char*>(SIGNIN_LOCK_WORKER),
                                   const_cast<char*>(dir.c_str()),
                                   const_cast<char*>(iterations_text.c_str()),
                                   const_cast<char*>(threads_text.c_str()), nullptr};
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, SIGNIN_LOCK_WORKER, nullptr, nullptr, argv.data(), environ), 0);
        children.push_back(pid);
    }
    int clean_exits = 0;
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // WIFEXITED comes first because the exit status has a meaning only for a normal exit; a
        // worker killed by a signal is not clean.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "worker status " << status << " (2: two holders at once, 3: lock not taken)";
        clean_exits += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
    }
    // If no worker got as far as writing the count, the file is missing and the total is taken as
    // 0, which fails the comparison below.
    const auto count = read_file(temp.path() / "count").value_or("0");
    std::printf("lock stress: %d of %d workers clean, %s of %d rounds counted\n", clean_exits,
                processes, count.c_str(), processes * threads * iterations);
    // 4 processes x 2 threads x 150 rounds = 1200. The workers read, add and write without other
    // protection, so an overlap can lose a round: two that both read 7 both write 8.
    EXPECT_EQ(std::stoi(count), processes * threads * iterations);
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "device.lock"));
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "witness"));
}

}  // namespace
}  // namespace solvane::signin
