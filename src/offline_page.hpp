#pragma once
// The offline page that replaces the webview's built-in error page of the main window.

#include <string>

#include "framework/window.hpp"

namespace solvane::shell {

struct OfflinePageState {
    std::string title;          // the localized window title
    std::string start_address;  // where the page goes back to
};

// Installs the offline page on the window's webview; runs on the UI thread. Until the offline
// page exists this installs nothing, so the built-in error page stays.
void install_offline_page_handler(const framework::ShellWindow& window, OfflinePageState state);

}  // namespace solvane::shell
