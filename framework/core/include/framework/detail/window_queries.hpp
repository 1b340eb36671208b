#pragma once
// What a backend reports about a window, typed, and the window and webview families' queries
// built on it. Sizes and positions are in physical pixels.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/command.hpp"

namespace framework::detail {

class NativeWindow;

struct PhysicalSize {
    int width = 0;
    int height = 0;
};

struct PhysicalPosition {
    int x = 0;
    int y = 0;
};

struct MonitorInfo {
    std::optional<std::string> name;
    PhysicalSize size;
    PhysicalPosition position;
    PhysicalSize work_area_size;
    PhysicalPosition work_area_position;
    int scale_factor = 1;
};

enum class WindowArea {
    inner,    // the window's content
    outer,    // the window with its frame
    webview,  // the webview, relative to the window's content (position) or its own size
};

enum class WindowFlag {
    maximized,
    minimized,
    fullscreen,
    always_on_top,
    decorated,
    focused,
    visible,
    resizable,
    maximizable,
    minimizable,
    closable,
    enabled,
};

enum class Theme { light, dark };

enum class WhichMonitor { current, primary };

enum class WindowFamily { window, webview };

// Answers a query of the window or webview family ("title", "inner_size", ...) for the window,
// reading the command's arguments here so that a backend only answers typed questions. A name
// the window family does not know is not found; one the webview family does not know is not
// available on this platform. UI thread only.
CommandReply window_family_query(NativeWindow& window, const CommandCall& call, WindowFamily family,
                                 std::string_view command);

// The names a family answers through window_family_query.
std::vector<std::string_view> window_query_names(WindowFamily family);

}  // namespace framework::detail
