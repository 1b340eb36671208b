// The hand-off's next path: whatever the address, the path starts with exactly one "/" and,
// read by the URL parser against the home host, names no other host; nor does the path the
// parser resolves it to (dot segments gone), when a page or server reuses that as an address.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "signin/handoff.hpp"
#include "urlkit/url.hpp"

namespace {

constexpr std::string_view home_host = "home.example";

bool starts_with_one_slash(std::string_view path) {
    return !path.empty() && path[0] == '/' && (path.size() == 1 || path[1] != '/');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view address(reinterpret_cast<const char*>(data), size);
    const std::string path = solvane::signin::safe_next_path(address);
    if (!starts_with_one_slash(path)) {
        std::abort();
    }
    static const auto base = urlkit::parse("https://" + std::string(home_host) + "/");
    const auto url = urlkit::parse(path, *base);
    if (!url) {
        return 0;
    }
    // "/..//x", "/.//x" and their escaped and backslash forms resolve to "//x".
    const std::string resolved = url->pathname();
    if (url->hostname() != home_host || !starts_with_one_slash(resolved)) {
        std::abort();
    }
    const auto reused = urlkit::parse(resolved, *base);
    if (reused && reused->hostname() != home_host) {
        std::abort();
    }
    return 0;
}
