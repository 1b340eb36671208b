#include "net/signout_marker.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string>

#include "net/signin_files.hpp"
#include "textkit/utf8.hpp"
#include "textkit/white_space.hpp"

namespace solvane::signin {

std::atomic<std::int64_t> last_seen_signout{0};

namespace {

const char* marker_name = "signed-out-at";

}  // namespace

std::int64_t parse_signed_out_at(std::string_view content) {
    if (!textkit::is_valid_utf8(content)) {
        return 0;
    }
    std::string_view number = textkit::trim_white_space(content);
    // One optional sign, then digits only.
    const std::size_t digits_from = number.starts_with('+') || number.starts_with('-') ? 1 : 0;
    if (number.size() <= digits_from ||
        !std::all_of(number.begin() + static_cast<std::ptrdiff_t>(digits_from), number.end(),
                     [](char c) { return c >= '0' && c <= '9'; })) {
        return 0;
    }
    if (number.starts_with('+')) {
        number.remove_prefix(1);  // from_chars takes no plus sign
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size()) {
        return 0;
    }
    return value;
}

std::int64_t read_signed_out_at(const std::filesystem::path& dir) {
    if (!files::is_own_directory(dir)) {
        return 0;  // a folder of another user's making tells nothing
    }
    const int fd = ::open((dir / marker_name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    std::string content;
    char buffer[4096];
    bool failed = false;
    while (true) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            content.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            failed = true;
            break;
        }
    }
    ::close(fd);
    return failed ? 0 : parse_signed_out_at(content);
}

std::int64_t next_signout_stamp(std::int64_t now_ms, std::int64_t previous) {
    // Unsigned arithmetic wraps without overflow; the conversion back is modular.
    const auto after_previous =
        static_cast<std::int64_t>(static_cast<std::uint64_t>(previous) + 1u);
    return std::max(now_ms, after_previous);
}

bool write_signed_out_at(const std::filesystem::path& dir, std::int64_t stamp) {
    if (!files::is_own_directory(dir)) {
        return false;
    }
    const auto path = dir / marker_name;
    // O_NOFOLLOW: a link planted in a shared temporary folder must not redirect the write.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        return false;
    }
    const bool written = files::write_all(fd, std::to_string(stamp) + "\n");
    const bool closed = ::close(fd) == 0;
    return written && closed;
}

}  // namespace solvane::signin
