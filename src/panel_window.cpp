#include "panel_window.hpp"

#include "panel_address.hpp"
#include "urlkit/url.hpp"

namespace solvane::shell {

bool is_main_panel_page(std::string_view label, std::string_view current_url,
                        std::string_view panel_url) {
    auto panel = urlkit::parse(panel_url);
    if (!panel) {
        return false;
    }
    auto current = urlkit::parse(current_url);
    if (!current || !is_on_panel_host(*current, *panel)) {
        return false;
    }
    return label == "main";
}

bool is_main_panel_window(const framework::ShellWindow& window) {
    auto current = window.current_url();
    if (!current) {
        return false;
    }
    return is_main_panel_page(window.label(), *current, PANEL_URL);
}

framework::CommandReply ormel_gate_open(const framework::ShellWindow& window) {
    if (!is_main_panel_window(window)) {
        return std::unexpected(std::string("gate: not the application's own page"));
    }
    if (auto shown = window.run(framework::op::Show{}); !shown) {
        return std::unexpected(shown.error().message);
    }
    return nullptr;
}

framework::CommandReply ormel_gate_show(const framework::ShellWindow& window) {
    return ormel_gate_open(window);
}

framework::CommandReply ormel_app_ready(const framework::ShellWindow& window) {
    if (!is_main_panel_window(window)) {
        return std::unexpected(std::string("ready: not the application's own page"));
    }
    return nullptr;
}

}  // namespace solvane::shell
