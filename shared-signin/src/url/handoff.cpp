#include "url/handoff.hpp"

#include "solvane/build_settings.hpp"
#include "text/unicode.hpp"

namespace solvane::signin {
namespace {

bool is_unreserved(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

}  // namespace

std::string percent_encode(std::string_view text) {
    static constexpr char hex_digits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (is_unreserved(byte)) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += hex_digits[byte >> 4];
            encoded += hex_digits[byte & 0x0F];
        }
    }
    return encoded;
}

std::string safe_next_path(std::string_view address) {
    std::string_view rest = text::trim_unicode_white_space(address);
    if (const auto scheme_end = rest.find("://"); scheme_end != std::string_view::npos) {
        rest.remove_prefix(scheme_end + 3);
    }
    const auto start = rest.find_first_of("/?#");
    if (start == std::string_view::npos) {
        return "/";
    }
    rest.remove_prefix(start);
    std::string candidate;
    candidate.reserve(rest.size() + 1);
    if (rest.front() != '/') {
        candidate += '/';
    }
    candidate += rest;
    // A leading "//" would make the path a network-path reference to another host.
    std::size_t drop = 0;
    while (candidate.size() - drop >= 2 && candidate.compare(drop, 2, "//") == 0) {
        ++drop;
    }
    candidate.erase(0, drop);
    return candidate.empty() ? "/" : candidate;
}

std::string session_url(std::string_view base_address, std::string_view ticket,
                        std::string_view next_path) {
    std::string url(base_address);
    url += "/api/sso/session?ticket=";
    url += percent_encode(ticket);
    url += "&next=";
    url += percent_encode(next_path);
    return url;
}

std::string session_url(std::string_view ticket, std::string_view next_path) {
    return session_url("https://" + std::string(build::home_host), ticket, next_path);
}

}  // namespace solvane::signin
