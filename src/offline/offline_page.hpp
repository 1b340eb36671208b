#pragma once
// The offline page that replaces the webview's built-in error page of the main window: the
// localized title, a short message, a Retry button, the web error status, and a script that
// goes back to the start address on Retry and every 10 seconds.

#include <optional>
#include <string>
#include <string_view>

#include "framework/window.hpp"
#include "scripts/page_scripts.hpp"

namespace solvane::shell {

struct OfflinePageState {
    std::string title;          // the localized window title
    std::string start_address;  // where the page goes back to, exactly as `main` chose it
};

// The page template; {title}, {error_line} and {start_address} are filled in.
inline const std::string_view OFFLINE_PAGE = scripts::offline_page_template();
// The error line is this text followed by the web error status in decimal.
inline constexpr std::string_view OFFLINE_CODE_LINE =
    "\u06a9\u062f\u0650 \u062e\u0637\u0627 \u00b7 error ";

// "&", "<", ">" and the double quote as character references, in four passes in this order.
std::string html_escape(std::string_view text);

// A double-quoted script string literal whose value is exactly `text`, that neither a quote, a
// backslash, a line break nor a "</script>" inside it can end early; no character reference.
std::string script_string_literal(std::string_view text);

// OFFLINE_PAGE filled for a navigation that failed with `web_error_status`.
std::string offline_page(const OfflinePageState& state, int web_error_status);

// The page to show in place of a failed navigation; none for a cancelled one.
std::optional<std::string> offline_page_for(const OfflinePageState& state,
                                            const framework::NavigationFailure& failure);

// Switches the window's built-in error page off and shows the offline page in place of every
// failed navigation that was not cancelled. UI thread; every failure is silent.
void install_offline_page_handler(const framework::ShellWindow& window, OfflinePageState state);

}  // namespace solvane::shell
