// The window and webview families' queries: each command name is one typed question to the
// backend, and its answer in the reply's JSON shape.
#include "framework/detail/window_queries.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "framework/detail/app_state.hpp"
#include "framework/detail/core_commands.hpp"

namespace framework::detail {
namespace {

using json = nlohmann::json;

json to_json(PhysicalSize size) {
    return {{"width", size.width}, {"height", size.height}};
}

json to_json(PhysicalPosition position) {
    return {{"x", position.x}, {"y", position.y}};
}

json to_json(const std::optional<MonitorInfo>& monitor) {
    if (!monitor) {
        return nullptr;
    }
    return {{"name", monitor->name ? json(*monitor->name) : json(nullptr)},
            {"size", to_json(monitor->size)},
            {"position", to_json(monitor->position)},
            {"workArea",
             {{"size", to_json(monitor->work_area_size)},
              {"position", to_json(monitor->work_area_position)}}},
            {"scaleFactor", monitor->scale_factor}};
}

struct FlagQuery {
    std::string_view command;
    WindowFlag flag;
};

constexpr std::array flag_queries{
    FlagQuery{"is_maximized", WindowFlag::maximized},
    FlagQuery{"is_minimized", WindowFlag::minimized},
    FlagQuery{"is_fullscreen", WindowFlag::fullscreen},
    FlagQuery{"is_always_on_top", WindowFlag::always_on_top},
    FlagQuery{"is_decorated", WindowFlag::decorated},
    FlagQuery{"is_focused", WindowFlag::focused},
    FlagQuery{"is_visible", WindowFlag::visible},
    FlagQuery{"is_resizable", WindowFlag::resizable},
    FlagQuery{"is_maximizable", WindowFlag::maximizable},
    FlagQuery{"is_minimizable", WindowFlag::minimizable},
    FlagQuery{"is_closable", WindowFlag::closable},
    FlagQuery{"is_enabled", WindowFlag::enabled},
};

CommandReply monitor_from_point(NativeWindow& window, const CommandCall& call) {
    // Both coordinates are required: a missing one is as wrong as one of another type.
    const auto coordinate = [&call](std::string_view key) -> std::optional<double> {
        auto value = call.optional_number(key);
        return value ? *value : std::nullopt;
    };
    const auto x = coordinate("x");
    const auto y = coordinate("y");
    if (!x || !y) {
        return std::unexpected(argument_error(call.command(), !x ? "x" : "y", "expected a number"));
    }
    return to_json(window.monitor_at(*x, *y));
}

CommandReply window_query(NativeWindow& window, const CommandCall& call, std::string_view command) {
    if (command == "title") {
        return json(window.title());
    }
    if (command == "inner_size") {
        return to_json(window.size(WindowArea::inner));
    }
    if (command == "outer_size") {
        return to_json(window.size(WindowArea::outer));
    }
    if (command == "inner_position") {
        return to_json(window.position(WindowArea::inner));
    }
    if (command == "outer_position") {
        return to_json(window.position(WindowArea::outer));
    }
    for (const FlagQuery& query : flag_queries) {
        if (query.command == command) {
            return json(window.has(query.flag));
        }
    }
    if (command == "scale_factor") {
        return json(window.scale_factor());
    }
    if (command == "theme") {
        return json(window.theme() == Theme::dark ? "dark" : "light");
    }
    if (command == "current_monitor") {
        return to_json(window.monitor(WhichMonitor::current));
    }
    if (command == "primary_monitor") {
        return to_json(window.monitor(WhichMonitor::primary));
    }
    if (command == "available_monitors") {
        json monitors = json::array();
        for (const MonitorInfo& monitor : window.monitors()) {
            monitors.push_back(to_json(monitor));
        }
        return monitors;
    }
    if (command == "monitor_from_point") {
        return monitor_from_point(window, call);
    }
    if (command == "cursor_position") {
        return to_json(window.cursor_position());
    }
    if (command == "internal_toggle_maximize") {
        window.toggle_maximize();
        return nullptr;
    }
    if (command == "activity_name" || command == "scene_identifier") {
        return std::unexpected(unavailable_error(call.command()));
    }
    return std::unexpected(not_found_error(call.command()));
}

CommandReply webview_query(NativeWindow& window, const CommandCall& call,
                           std::string_view command) {
    if (command == "webview_size") {
        return to_json(window.size(WindowArea::webview));
    }
    if (command == "webview_position") {
        return to_json(window.position(WindowArea::webview));
    }
    if (command == "internal_toggle_devtools") {
        if (auto toggled = window.toggle_devtools(); !toggled) {
            return std::unexpected(std::move(toggled.error()));
        }
        return nullptr;
    }
    return std::unexpected(unavailable_error(call.command()));
}

}  // namespace

CommandReply window_family_query(NativeWindow& window, const CommandCall& call,
                                 std::string_view family, std::string_view command) {
    if (family == "window") {
        return window_query(window, call, command);
    }
    if (family == "webview") {
        return webview_query(window, call, command);
    }
    return std::unexpected(not_found_error(call.command()));
}

}  // namespace framework::detail
