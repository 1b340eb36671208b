#pragma once
// The main-panel-window check and the commands that answer only from the main panel window.

#include <string_view>

#include "framework/command.hpp"
#include "framework/window.hpp"

namespace solvane::shell {

// True when `label` is exactly "main" and `current_url` is an https address on the panel
// address's host. Made anew at every call.
bool is_main_panel_page(std::string_view label, std::string_view current_url,
                        std::string_view panel_url);

// The check for a window: its label and its webview's current address; false when the
// address cannot be read.
bool is_main_panel_window(const framework::ShellWindow& window);

// Shows the calling window (without focusing it) when it is the main panel window.
framework::CommandReply ormel_gate_open(const framework::ShellWindow& window);
framework::CommandReply ormel_gate_show(const framework::ShellWindow& window);

// Null from the main panel window; no other effect.
framework::CommandReply ormel_app_ready(const framework::ShellWindow& window);

}  // namespace solvane::shell
