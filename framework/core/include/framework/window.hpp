#pragma once
// Windows as the application sees them: what a window is built from, the operations on it,
// and a thread-safe handle.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/error.hpp"

namespace framework {

struct LogicalSize {
    double width = 0;
    double height = 0;
    bool operator==(const LogicalSize&) const = default;
};

// The sizes a window may be built with or set to: both sides finite and from 1 to
// `largest_window_side`. Any other is refused before the native window sees it.
inline constexpr double largest_window_side = 100000;
bool is_valid_window_size(const LogicalSize& size);

struct ExternalUrl {
    std::string url;  // an absolute web address
};
struct EmbeddedPage {
    std::string path;  // an asset path, e.g. "index.html"
};
using WindowAddress = std::variant<ExternalUrl, EmbeddedPage>;

struct WindowSpec {
    std::string label;
    WindowAddress address = EmbeddedPage{"index.html"};
    std::string title;
    LogicalSize inner_size{800, 600};
    std::optional<LogicalSize> min_inner_size;
    bool maximized = false;
    bool visible = true;
    bool focused = true;
    bool decorations = true;
    // The framework's own handling of items dragged in from outside; off leaves dropping to
    // the webview and the page.
    bool drag_drop_handler = true;
    // Scripts run in the main frame at document start, before the page's own scripts, in order.
    std::vector<std::string> init_scripts;
};

namespace op {
struct Show {};
struct SetFocus {};
struct Close {};
struct SetSize {
    LogicalSize size;
};
struct Center {};
struct Maximize {};
struct Unmaximize {};
struct SetFullscreen {
    bool on = false;
};
struct SetDecorations {
    bool on = true;
};
}  // namespace op

using WindowOp = std::variant<op::Show, op::SetFocus, op::Close, op::SetSize, op::Center,
                              op::Maximize, op::Unmaximize, op::SetFullscreen, op::SetDecorations>;

struct WindowEvent {
    enum class Kind { focused, unfocused, destroyed };
    Kind kind;
};

// The web error status numbers a failed navigation maps to.
namespace web_error {
inline constexpr int unknown = 0;
inline constexpr int certificate_common_name_is_incorrect = 1;
inline constexpr int certificate_expired = 2;
inline constexpr int client_certificate_contains_errors = 3;
inline constexpr int certificate_revoked = 4;
inline constexpr int certificate_is_invalid = 5;
inline constexpr int server_unreachable = 6;
inline constexpr int timeout = 7;
inline constexpr int error_http_invalid_server_response = 8;
inline constexpr int connection_aborted = 9;
inline constexpr int connection_reset = 10;
inline constexpr int disconnected = 11;
inline constexpr int cannot_connect = 12;
inline constexpr int host_name_not_resolved = 13;
inline constexpr int operation_canceled = 14;
inline constexpr int redirect_failed = 15;
inline constexpr int unexpected_error = 16;
inline constexpr int valid_authentication_credentials_required = 17;
inline constexpr int valid_proxy_authentication_required = 18;
}  // namespace web_error

// Why a navigation of a window's webview failed.
struct NavigationFailure {
    std::string uri;
    int web_error_status = 0;  // the web error status number the failure maps to
    bool cancelled = false;
};

namespace detail {
struct WindowState;
}

// A handle on a top-level window and its one webview. Cheap to copy; usable from any thread.
// Operations called on the UI thread run directly; from other threads they are handed to it.
class ShellWindow {
public:
    explicit ShellWindow(std::shared_ptr<detail::WindowState> state) : state_(std::move(state)) {}

    const std::string& label() const;
    bool is_open() const;

    // Fire-and-forget: the result only tells whether the operation could be handed over
    // (on the UI thread: whether it succeeded).
    std::expected<void, Error> run(WindowOp op) const;
    // A query: waits for the UI thread's answer.
    std::expected<std::string, Error> current_url() const;
    std::expected<void, Error> navigate(std::string url) const;
    // Shows `html` in place of the current page, as if loaded from `base_uri`.
    std::expected<void, Error> load_alternate_html(std::string html, std::string base_uri) const;
    // Clears the browsing data (cookies, storage, cache) of the webview's data store, then calls
    // `done` on the UI thread.
    std::expected<void, Error> clear_browsing_data(std::function<void()> done) const;

    // Handlers run on the UI thread.
    void on_window_event(std::function<void(const WindowEvent&)> handler) const;
    // Called for each failed top-level navigation: one the engine could not complete, and one
    // whose page came with an HTTP error status (400 and above), which is shown by then. Return
    // true to suppress the webview's built-in error page.
    void on_navigation_failed(std::function<bool(const NavigationFailure&)> handler) const;

    // Runs `work` on the UI thread (directly when called there). False when it cannot be handed
    // over.
    bool run_on_ui_thread(std::function<void()> work) const;

    const std::shared_ptr<detail::WindowState>& state() const { return state_; }

private:
    std::shared_ptr<detail::WindowState> state_;
};

}  // namespace framework
