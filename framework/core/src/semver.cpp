// Semantic versions: MAJOR.MINOR.PATCH with an optional "-" pre-release part and an optional
// "+" build-metadata part, each a dot-separated list of non-empty identifiers.
#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "framework/app_context.hpp"

namespace framework {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view text) {
    return std::ranges::all_of(text, is_digit);
}

// A numeric part: digits only, no leading zero unless it is "0" itself, fits 64 bits.
std::expected<std::uint64_t, SemVerError> parse_number(std::string_view text) {
    if (text.empty() || !all_digits(text) || (text.size() > 1 && text.front() == '0')) {
        return std::unexpected(SemVerError::malformed);
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::unexpected(SemVerError::malformed);
    }
    return value;
}

// Dot-separated identifiers, none empty, each of [0-9A-Za-z-]. Numeric pre-release
// identifiers must not carry a leading zero; build identifiers may.
bool valid_identifiers(std::string_view text, bool numeric_without_leading_zero) {
    if (text.empty()) {
        return false;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view id = text.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (id.empty() || !std::ranges::all_of(id, is_identifier_char)) {
            return false;
        }
        if (numeric_without_leading_zero && all_digits(id) && id.size() > 1 && id.front() == '0') {
            return false;
        }
        if (dot == std::string_view::npos) {
            return true;
        }
        start = dot + 1;
    }
}

}  // namespace

std::expected<SemVer, SemVerError> parse_semver(std::string_view text) {
    SemVer version;
    std::string_view core = text;
    if (const std::size_t plus = core.find('+'); plus != std::string_view::npos) {
        const std::string_view build = core.substr(plus + 1);
        if (!valid_identifiers(build, false)) {
            return std::unexpected(SemVerError::malformed);
        }
        version.build = std::string(build);
        core = core.substr(0, plus);
    }
    if (const std::size_t dash = core.find('-'); dash != std::string_view::npos) {
        const std::string_view pre = core.substr(dash + 1);
        if (!valid_identifiers(pre, true)) {
            return std::unexpected(SemVerError::malformed);
        }
        version.pre = std::string(pre);
        core = core.substr(0, dash);
    }
    const std::size_t first = core.find('.');
    const std::size_t second =
        first == std::string_view::npos ? std::string_view::npos : core.find('.', first + 1);
    if (second == std::string_view::npos) {
        return std::unexpected(SemVerError::malformed);
    }
    auto major = parse_number(core.substr(0, first));
    auto minor = parse_number(core.substr(first + 1, second - first - 1));
    auto patch = parse_number(core.substr(second + 1));
    if (!major || !minor || !patch) {
        return std::unexpected(SemVerError::malformed);
    }
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

std::string to_string(const SemVer& version) {
    std::string out = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                      std::to_string(version.patch);
    if (!version.pre.empty()) {
        out += "-" + version.pre;
    }
    if (!version.build.empty()) {
        out += "+" + version.build;
    }
    return out;
}

}  // namespace framework
