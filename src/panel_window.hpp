#pragma once
// The main-panel-window check.

#include <string_view>

#include "framework/window.hpp"

namespace solvane::shell {

// True when `label` is exactly "main" and `current_url` is an https address on the panel
// address's host. Made anew at every call.
bool is_main_panel_page(std::string_view label, std::string_view current_url,
                        std::string_view panel_url);

// The check for a window: its label and its webview's current address; false when the
// address cannot be read.
bool is_main_panel_window(const framework::ShellWindow& window);

}  // namespace solvane::shell
