#include "panel_address.hpp"

namespace solvane::shell {

bool is_on_panel_host(const urlkit::Url& url, const urlkit::Url& panel) {
    return url.scheme() == "https" && url.has_host() && url.hostname() == panel.hostname();
}

std::expected<PanelHostAddress, PanelHostRefusal> address_on_panel_host(
    std::string_view url, std::string_view panel_url) {
    const auto panel = urlkit::parse(panel_url);
    if (!panel) {
        return std::unexpected(PanelHostRefusal::no_panel_address);
    }
    const auto parsed = urlkit::parse(url);
    if (!parsed) {
        return std::unexpected(PanelHostRefusal::bad_address);
    }
    if (!is_on_panel_host(*parsed, *panel)) {
        return std::unexpected(PanelHostRefusal::foreign_host);
    }
    return PanelHostAddress{parsed->href(), panel->href()};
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
