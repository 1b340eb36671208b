#include "panel_address.hpp"

namespace solvane::shell {

bool is_on_panel_host(const urlkit::Url& url, const urlkit::Url& panel) {
    return url.scheme() == "https" && url.has_host() && url.hostname() == panel.hostname();
}

std::string choose_start_address(std::span<const std::string> arguments,
                                 std::string_view panel_url) {
    if (arguments.size() < 2) {
        return std::string(panel_url);
    }
    const std::string& candidate = arguments[1];
    auto parsed = urlkit::parse(candidate);
    auto panel = urlkit::parse(panel_url);
    if (parsed && panel && is_on_panel_host(*parsed, *panel)) {
        return candidate;
    }
    return std::string(panel_url);
}

}  // namespace solvane::shell
