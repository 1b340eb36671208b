#pragma once
// The window commands: the panel changes the window it runs in (`ormel_window_ctl`) and opens
// further panel windows on the home host (`ormel_open_window`). Both run as tasks on the async
// runtime and hand every window operation to the UI thread.

#include <asio/awaitable.hpp>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "framework/command.hpp"
#include "framework/window.hpp"
#include "init_script.hpp"
#include "panel_address.hpp"

namespace solvane::shell {

// The label of a panel window opened without one of its own.
inline constexpr std::string_view DEFAULT_WINDOW_LABEL = "ormel-game";
// The title of a panel window opened without one: the maker's name in Persian script.
inline constexpr std::string_view DEFAULT_WINDOW_TITLE = "\u0627\u0648\u0631\u0645\u0644";

// A window's size, 1280 by 800 where not given, clamped (never rounded) to at least `lower`
// and at most 7680 by 4320.
framework::LogicalSize clamped_window_size(std::optional<double> width,
                                           std::optional<double> height,
                                           framework::LogicalSize lower);
// The lower ends: resizing an existing window, and building a new one.
inline constexpr framework::LogicalSize RESIZE_MINIMUM{320, 240};
inline constexpr framework::LogicalSize BUILD_MINIMUM{480, 360};

// The ASCII letters, digits, "_" and "-" of `label`, in order, at most 48 of them;
// DEFAULT_WINDOW_LABEL when none (or no label) is given.
std::string clean_window_label(std::optional<std::string_view> label);

// The given title unchanged, the empty one included; DEFAULT_WINDOW_TITLE when none is given.
std::string default_window_title(std::optional<std::string> title);

// Runs one window operation on the calling window: success, or the framework's error.
using RunWindowOp = std::function<std::expected<void, framework::Error>(framework::WindowOp)>;

// The operations of `op` (matched exactly), run in their order through `run`: null, the
// display text of the decisive operation that failed, or "ormel_window_ctl: unknown op".
framework::CommandReply window_ctl(std::string_view op, std::optional<double> width,
                                   std::optional<double> height, const RunWindowOp& run);

// Placeholders in braces are filled with the values of the same name.
inline constexpr std::string_view PANEL_INIT_TEMPLATE =
    "window.__OM_PANEL_URL={panel_address};\n"
    "{bridge_script}";

// PANEL_INIT_TEMPLATE filled with the serialised panel address in quoted form.
std::string panel_init_script(std::string_view serialised_panel_address,
                              std::string_view bridge_script = BRIDGE_SCRIPT);

// What `ormel_open_window` was asked for.
struct OpenWindowRequest {
    std::string url;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<std::string> label;
    std::optional<std::string> title;
};

// The checked address of a new panel window and the panel address, both serialised; else the
// command's error text. Made before the label is looked at.
using PanelWindowAddress = PanelHostAddress;
std::expected<PanelWindowAddress, std::string> panel_window_address(std::string_view url,
                                                                    std::string_view panel_url);

// The spec of a new panel window: no minimum size, focused, the panel init script only.
framework::WindowSpec panel_window_spec(const OpenWindowRequest& request,
                                        const PanelWindowAddress& address);

// The new window, or the display text of the build's error.
std::expected<framework::ShellWindow, std::string> build_error_text(
    std::expected<framework::ShellWindow, framework::Error> built);

framework::CommandReply ormel_window_ctl(const framework::ShellWindow& window, std::string_view op,
                                         std::optional<double> width, std::optional<double> height);
framework::CommandReply ormel_open_window(const framework::ShellHandle& app,
                                          const OpenWindowRequest& request);

namespace commands {
// The task commands of the dispatcher: take the arguments in their order, then answer.
asio::awaitable<void> window_ctl(framework::CommandCall call);
asio::awaitable<void> open_window(framework::CommandCall call);
}  // namespace commands

}  // namespace solvane::shell
