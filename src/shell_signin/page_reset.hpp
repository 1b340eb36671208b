#pragma once
// Dropping a window's sign-in on this side: its browsing data cleared, then a fresh page.

#include <expected>
#include <string>

#include "framework/error.hpp"
#include "framework/window.hpp"

namespace solvane::shell::shell_signin {

// Clears all browsing data of the window's webview and, once the clearing has finished,
// navigates the window to `address`. The clearing is asynchronous: a navigation started before
// it ends could still carry the old cookies to the server. The result tells whether the work
// was handed to the UI thread; when the clearing cannot be, the navigation is asked for at once
// and its own result is given.
std::expected<void, framework::Error> clear_browsing_data_then_navigate(
    const framework::ShellWindow& window, std::string address);

}  // namespace solvane::shell::shell_signin
