/*
 * Exercises a marker file holding one decimal stamp and the process-wide last_seen_signout that is
 * raised from such stamps. Parsing and reading share one rule: whatever is missing or malformed
 * gives 0. New stamps are made to exceed the previous one, because raising accepts only a stamp
 * greater than the one already seen. The file tests work in a fresh mkdtemp folder, and the tests
 * that raise the shared atomic reset it before and after.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "signin/signout_marker.hpp"

namespace solvane::signin {
namespace {

constexpr auto int64_max = std::numeric_limits<std::int64_t>::max();
constexpr auto int64_min = std::numeric_limits<std::int64_t>::min();

TEST(SignedOutAtText, ReadsOnlyASignedDecimalNumber) {
    struct Case {
        const char* name;
        std::string content;
        std::int64_t stamp;
    };
    // White space, Unicode spaces included, is trimmed at both ends only, and one sign is allowed.
    // What is left must be ASCII digits that fit 64 bits; a bad byte voids the whole text, so
    // "42a" gives 0 and not 42. A stored 0 therefore cannot be told from an unreadable marker.
    const std::vector<Case> cases = {
        {"number with line feed", "1700000000000\n", 1700000000000},
        {"space before, line feed after", " 42\n", 42},
        {"unicode white space around", "\xC2\xA0\t42\r\n\xE3\x80\x80", 42},
        {"plus sign", "+42", 42},
        {"minus sign", "-5", -5},
        {"largest value", "9223372036854775807", int64_max},
        {"smallest value", "-9223372036854775808", int64_min},
        {"leading zeros", "007", 7},
        {"fraction", "4.2", 0},
        {"letter after the number", "42a", 0},
        {"plus sign alone", "+", 0},
        {"minus sign alone", "-", 0},
        {"two signs", "+-5", 0},
        {"empty", "", 0},
        {"white space only", " \n", 0},
        {"space inside", "4 2", 0},
        {"beyond the largest value", "9223372036854775808", 0},
        {"below the smallest value", "-9223372036854775809", 0},
        {"not UTF-8", "42\xFF", 0},
        {"non-ASCII digit", "\xD9\xA4\xD9\xA2", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_signed_out_at(c.content), c.stamp) << c.name;
    }
}

TEST(SignedOutAtFile, ReadsTheMarkerOrZero) {
    // mkdtemp replaces the six X in place, so this has to be a writable array and not a pointer to
    // a literal.
    char pattern[] = "/tmp/signin-marker-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path dir = pattern;

    EXPECT_EQ(read_signed_out_at(dir), 0) << "missing file";
    EXPECT_EQ(read_signed_out_at(dir / "no-such-dir"), 0) << "missing directory";

    ASSERT_TRUE(write_signed_out_at(dir, -77));
    std::ifstream written(dir / "signed-out-at", std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(written), {}};
    EXPECT_EQ(content, "-77\n");
    EXPECT_EQ(read_signed_out_at(dir), -77);

    // "-77\n" has four bytes and "5\n" has two. Without truncation the file would hold "5\n7\n",
    // which has white space inside the number and would read as 0.
    ASSERT_TRUE(write_signed_out_at(dir, 5));
    EXPECT_EQ(read_signed_out_at(dir), 5) << "a shorter stamp truncates the file";

    std::filesystem::remove(dir / "signed-out-at");
    std::filesystem::create_directory(dir / "signed-out-at");
    EXPECT_EQ(read_signed_out_at(dir), 0) << "a directory in the marker's place";
    EXPECT_FALSE(write_signed_out_at(dir, 9));

    std::filesystem::remove_all(dir);
}

// A throwaway folder of this user's only, with what a test plants in the marker's place.
class PlantedMarker : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/signin-marker-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path marker() const { return dir_ / "signed-out-at"; }
    static void write(const std::filesystem::path& path, const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
    }

    std::filesystem::path dir_;
};

// What may stand in the marker's place: anything but a small regular file reads as no marker,
// at once and without following a link.
TEST_F(PlantedMarker, AnythingButASmallRegularFileReadsAsZero) {
    struct Case {
        const char* name;
        // An ASSERT inside one of these functions returns from that function only, so the loop
        // still goes on to the read.
        std::function<void()> plant;
        std::int64_t stamp;
    };
    // 2 + 61 + 1 = 64 bytes, the largest size that is still read. The 65-byte case adds one
    // leading space, which the parser would accept, so its 0 can come only from the size limit.
    const std::string padded = "42" + std::string(61, ' ') + "\n";
    const std::vector<Case> cases = {
        {"64 bytes", [&] { write(marker(), padded); }, 42},
        {"65 bytes", [&] { write(marker(), " " + padded); }, 0},
        {"a huge file",
         [&] {
             write(marker(), "42\n");
             // Growing the file fills it with zero bytes up to 4 GiB. The shift is done in
             // uintmax_t because 1 << 32 does not fit a 32-bit int.
             std::filesystem::resize_file(marker(), std::uintmax_t{1} << 32);
         },
         0},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(marker().c_str(), 0600), 0); }, 0},
        {"a link to an endless device",
         [&] { std::filesystem::create_symlink("/dev/zero", marker()); }, 0},
        {"a link to a good marker",
         [&] {
             write(dir_ / "elsewhere", "42\n");
             std::filesystem::create_symlink(dir_ / "elsewhere", marker());
         },
         0},
    };
    for (const auto& c : cases) {
        // This removes a link itself and not its target. It has to come before plant(): mkfifo and
        // create_symlink fail on a name that exists, and write() would follow a leftover link. On
        // the first pass there is nothing to remove, which is no error.
        std::filesystem::remove(marker());
        c.plant();
        EXPECT_EQ(read_signed_out_at(dir_), c.stamp) << c.name;
    }
}

// The writer neither waits on a FIFO nor writes through a link; the entry stays as it was.
TEST_F(PlantedMarker, IsNotWrittenIntoAnythingButARegularFile) {
    ASSERT_EQ(mkfifo(marker().c_str(), 0600), 0);
    EXPECT_FALSE(write_signed_out_at(dir_, 7)) << "a FIFO";
    EXPECT_EQ(std::filesystem::status(marker()).type(), std::filesystem::file_type::fifo);

    std::filesystem::remove(marker());
    write(dir_ / "elsewhere", "42\n");
    std::filesystem::create_symlink(dir_ / "elsewhere", marker());
    EXPECT_FALSE(write_signed_out_at(dir_, 7)) << "a link";
    // Reads the target by its own name. The old content shows that the writer did not even
    // truncate it before refusing the link.
    std::ifstream target(dir_ / "elsewhere", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(target), {}), "42\n");
}

TEST(NextSignoutStamp, IsTheClockOrOneMoreThanThePreviousStamp) {
    struct Case {
        const char* name;
        std::int64_t now;
        std::int64_t previous;
        std::int64_t next;
    };
    // The results follow max(now, previous + 1): 1000 against 5000 gives 5001, and 5001 against
    // 5000 stays 5001. With no marker and a clock of 0 the result is 1, since 0 would read as no
    // marker. After int64_max the step counts as wrapped to the smallest value, so the clock wins.
    const std::vector<Case> cases = {
        {"clock behind the marker", 1000, 5000, 5001},
        {"clock ahead of the marker", 9000, 5000, 9000},
        {"clock one ahead", 5001, 5000, 5001},
        {"no marker", 1234, 0, 1234},
        {"no marker, clock at the epoch", 0, 0, 1},
        {"negative marker", 1234, -5, 1234},
        {"largest marker wraps", 1234, int64_max, 1234},
        {"smallest marker", 1234, int64_min, 1234},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(next_signout_stamp(c.now, c.previous), c.next) << c.name;
    }
}

TEST(LastSeenSignout, StartsAtZero) {
    EXPECT_EQ(last_seen_signout.load(), 0);
}

// The stamp is process-wide: each test below leaves it at 0 again.
class RaiseLastSeenSignout : public ::testing::Test {
protected:
    void SetUp() override { last_seen_signout.store(0); }
    void TearDown() override { last_seen_signout.store(0); }
};

TEST_F(RaiseLastSeenSignout, RaisesOnlyToAGreaterStamp) {
    struct Case {
        const char* name;
        std::int64_t seen;
        std::int64_t stamp;
        bool raised;
        std::int64_t after;
    };
    // The comparison is strict and made with the stamp already seen, not with zero: -7 over -10 is
    // a raise, while -7 over 0 is not. An equal stamp returns false, so reading the same marker
    // twice acts once.
    const std::vector<Case> cases = {
        {"newer", 1000, 1001, true, 1001},
        {"first", 0, 1767225600000, true, 1767225600000},
        {"the same", 1000, 1000, false, 1000},
        {"older", 1000, 999, false, 1000},
        {"zero of a missing marker", 1000, 0, false, 1000},
        {"negative", 0, -7, false, 0},
        {"negative above negative", -10, -7, true, -7},
        {"smallest", 5, int64_min, false, 5},
        {"largest", int64_max - 1, int64_max, true, int64_max},
    };
    for (const auto& c : cases) {
        last_seen_signout.store(c.seen);
        EXPECT_EQ(raise_last_seen_signout(c.stamp), c.raised) << c.name;
        EXPECT_EQ(last_seen_signout.load(), c.after) << c.name;
    }
}

// The watcher, the focus handler and forget-here raise the stamp from different threads. Each
// thread here raises the same rising stamps, as both sources do when they read the same marker:
// every stamp is acted on by exactly one thread, and no thread ever sees the stamp below one it
// raised it to.
TEST_F(RaiseLastSeenSignout, RacingThreadsNeverLowerItAndActOnceOnEachStamp) {
    constexpr std::int64_t last_stamp = 200000;
    constexpr int thread_count = 4;
    std::atomic<std::int64_t> acted{0};
    std::atomic<bool> lowered{false};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    threads.reserve(thread_count);
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&] {
            ready.fetch_add(1);
            // Spins until all four threads have started, so that their loops overlap instead of
            // running one after the other.
            while (ready.load() < thread_count) {
            }
            // The highest stamp this thread itself has raised to. Other threads can only push the
            // shared value higher, so a load below it means that somebody lowered it.
            std::int64_t floor = 0;
            for (std::int64_t stamp = 1; stamp <= last_stamp; ++stamp) {
                if (last_seen_signout.load() < floor) {
                    lowered.store(true);
                }
                // A thread tries s + 1 only after trying s, so the shared value cannot skip a
                // stamp, and the total is 200000 however the threads interleave. A separate load
                // and store would let two threads both find 9 and both report raising to 10, which
                // makes the total too large.
                if (raise_last_seen_signout(stamp)) {
                    acted.fetch_add(1);
                    floor = stamp;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_FALSE(lowered.load());
    EXPECT_EQ(acted.load(), last_stamp);
    EXPECT_EQ(last_seen_signout.load(), last_stamp);
}

}  // namespace
}  // namespace solvane::signin
