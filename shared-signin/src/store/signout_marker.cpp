#include "signin/signout_marker.hpp"

#include <algorithm>
#include <charconv>
#include <string>

#include "platform/files.hpp"
#include "textkit/utf8.hpp"
#include "textkit/white_space.hpp"

namespace solvane::signin {

std::atomic<std::int64_t> last_seen_signout{0};

namespace {

const char* marker_name = "signed-out-at";

// The longest stamp, "-9223372036854775808", is 20 bytes; with its line feed and room for the
// white space that the reader trims (a carriage return, a space or two) nothing longer is a
// marker. The bound keeps a huge file or an endless one from being read at all.
constexpr std::size_t marker_size_limit = 64;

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
    if (!platform::is_own_directory(dir)) {
        return 0;  // a folder that another user made or may write in tells nothing
    }
    // A FIFO, a device or a link in the marker's place reads as no marker, without waiting.
    const auto content = platform::read_regular_file(dir / marker_name, marker_size_limit);
    return content ? parse_signed_out_at(*content) : 0;
}

std::int64_t next_signout_stamp(std::int64_t now_ms, std::int64_t previous) {
    // Unsigned arithmetic wraps without overflow; the conversion back is modular.
    const auto after_previous =
        static_cast<std::int64_t>(static_cast<std::uint64_t>(previous) + 1u);
    return std::max(now_ms, after_previous);
}

bool write_signed_out_at(const std::filesystem::path& dir, std::int64_t stamp) {
    if (!platform::is_own_directory(dir)) {
        return false;
    }
    // Never through a link: one planted in a shared temporary folder must not redirect it.
    return platform::write_no_follow(dir / marker_name, std::to_string(stamp) + "\n").has_value();
}

}  // namespace solvane::signin
