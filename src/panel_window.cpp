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

}  // namespace solvane::shell
