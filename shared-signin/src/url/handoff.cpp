#include "signin/handoff.hpp"

#include "textkit/percent.hpp"
#include "textkit/white_space.hpp"
#include "urlkit/url.hpp"

namespace solvane::signin {
namespace {

// A leading "//" would make the path a network-path reference to another host.
void keep_one_leading_slash(std::string& path) {
    std::size_t drop = 0;
    while (path.size() - drop >= 2 && path.compare(drop, 2, "//") == 0) {
        ++drop;
    }
    path.erase(0, drop);
}

// The path as the page's URL parser reads it on the home host, dot segments resolved: "/..//x"
// and "/.//x" both read as "//x", which the one-leading-slash rule must see.
std::string resolved_on_home_host(const std::string& path) {
    constexpr std::string_view origin = "https://next-path.invalid";
    static const auto base = urlkit::parse(std::string(origin) + "/");
    if (!base) {
        return "/";
    }
    const auto url = urlkit::parse(path, *base);
    if (!url || url->hostname() != base->hostname() || url->port() != base->port()) {
        return "/";
    }
    std::string href = url->href();
    return href.substr(origin.size());
}

}  // namespace

std::string percent_encode(std::string_view text) {
    return textkit::percent_encoded(text, textkit::all_but_unreserved_percent_encode_set);
}

std::string safe_next_path(std::string_view address) {
    std::string_view rest = textkit::trim_white_space(address);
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
    // Read the way a browser reads a path of an https address: a backslash is a slash, and tabs
    // and line breaks are dropped. Otherwise a backslash or a tab after the first slash would
    // pass the rule below and still name another host.
    for (const char c : rest) {
        if (c == '\\') {
            candidate += '/';
        } else if (c != '\t' && c != '\n' && c != '\r') {
            candidate += c;
        }
    }
    // Once before the parser, which would read "//host" as a host, and once after it, since
    // resolving dot segments can bring a "//" to the front.
    keep_one_leading_slash(candidate);
    std::string path = resolved_on_home_host(candidate);
    keep_one_leading_slash(path);
    return path.empty() ? "/" : path;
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

}  // namespace solvane::signin
