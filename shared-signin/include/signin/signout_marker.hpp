#pragma once
// The sign-out marker: "signed-out-at" in the sign-in directory holds the stamp (Unix
// milliseconds, decimal, then a line feed) of the last sign-out everywhere made by any of the
// platform's programs. A process acts on a stamp only when it is greater than the one it has
// already seen.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace solvane::signin {

// The stamp of the last sign-out this process has acted on or accounted for; 0 at start.
// Read with load(); changed only through raise_last_seen_signout, so it never goes down.
extern std::atomic<std::int64_t> last_seen_signout;

// Raises last_seen_signout to the stamp, and leaves it when it already holds that stamp or a
// greater one, whatever other threads store meanwhile. True when this call raised it: of two
// callers that find the same new stamp, only one is told to act on it.
bool raise_last_seen_signout(std::int64_t stamp);

// The marker's stamp, or 0 when the file is missing, unreadable, not a regular file of at most
// 64 bytes or not a number, or when `dir` is not this user's own folder.
std::int64_t read_signed_out_at(const std::filesystem::path& dir);

// The stamp a marker text holds: valid UTF-8, trimmed of Unicode white space, then an optional
// single "+" or "-" and one or more decimal digits within the signed 64-bit range; else 0.
std::int64_t parse_signed_out_at(std::string_view content);

// The stamp of a new sign-out: the greater of the clock and the previous stamp plus one, where
// the plus one wraps (so after the largest value the clock's value wins).
std::int64_t next_signout_stamp(std::int64_t now_ms, std::int64_t previous);

// Creates or truncates the marker and writes the stamp with a line feed; false when the file
// could not be written. The directory must exist.
bool write_signed_out_at(const std::filesystem::path& dir, std::int64_t stamp);

}  // namespace solvane::signin
