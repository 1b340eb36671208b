// The window and webview families' queries: each command name is one typed question to the
// backend, and its answer in the reply's JSON shape.
#include "framework/detail/window_queries.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <span>

#include "framework/detail/app_state.hpp"
#include "framework/detail/core_commands.hpp"

namespace framework::detail {
namespace {

using json = nlohmann::json;

json to_json(bool value) {
    return value;
}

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

using WindowQuery = CommandReply (*)(NativeWindow&, const CommandCall&);

struct QueryEntry {
    std::string_view name;
    WindowQuery query;
};

// A typed question to the window with one fixed argument, answered in the reply's shape.
template <auto question, auto argument>
CommandReply ask(NativeWindow& window, const CommandCall&) {
    return to_json((window.*question)(argument));
}

CommandReply title(NativeWindow& window, const CommandCall&) {
    return json(window.title());
}

CommandReply scale_factor(NativeWindow& window, const CommandCall&) {
    return json(window.scale_factor());
}

CommandReply theme(NativeWindow& window, const CommandCall&) {
    return json(window.theme() == Theme::dark ? "dark" : "light");
}

CommandReply available_monitors(NativeWindow& window, const CommandCall&) {
    json monitors = json::array();
    for (const MonitorInfo& monitor : window.monitors()) {
        monitors.push_back(to_json(monitor));
    }
    return monitors;
}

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

CommandReply cursor_position(NativeWindow& window, const CommandCall&) {
    return to_json(window.cursor_position());
}

CommandReply toggle_maximize(NativeWindow& window, const CommandCall&) {
    window.toggle_maximize();
    return nullptr;
}

CommandReply toggle_devtools(NativeWindow& window, const CommandCall&) {
    if (auto toggled = window.toggle_devtools(); !toggled) {
        return std::unexpected(std::move(toggled.error()));
    }
    return nullptr;
}

CommandReply unavailable(NativeWindow&, const CommandCall& call) {
    return std::unexpected(unavailable_error(call.command()));
}

CommandReply not_found(NativeWindow&, const CommandCall& call) {
    return std::unexpected(not_found_error(call.command()));
}

constexpr QueryEntry window_queries[] = {
    {"title", title},
    {"inner_size", ask<&NativeWindow::size, WindowArea::inner>},
    {"outer_size", ask<&NativeWindow::size, WindowArea::outer>},
    {"inner_position", ask<&NativeWindow::position, WindowArea::inner>},
    {"outer_position", ask<&NativeWindow::position, WindowArea::outer>},
    {"is_maximized", ask<&NativeWindow::has, WindowFlag::maximized>},
    {"is_minimized", ask<&NativeWindow::has, WindowFlag::minimized>},
    {"is_fullscreen", ask<&NativeWindow::has, WindowFlag::fullscreen>},
    {"is_always_on_top", ask<&NativeWindow::has, WindowFlag::always_on_top>},
    {"is_decorated", ask<&NativeWindow::has, WindowFlag::decorated>},
    {"is_focused", ask<&NativeWindow::has, WindowFlag::focused>},
    {"is_visible", ask<&NativeWindow::has, WindowFlag::visible>},
    {"is_resizable", ask<&NativeWindow::has, WindowFlag::resizable>},
    {"is_maximizable", ask<&NativeWindow::has, WindowFlag::maximizable>},
    {"is_minimizable", ask<&NativeWindow::has, WindowFlag::minimizable>},
    {"is_closable", ask<&NativeWindow::has, WindowFlag::closable>},
    {"is_enabled", ask<&NativeWindow::has, WindowFlag::enabled>},
    {"scale_factor", scale_factor},
    {"theme", theme},
    {"current_monitor", ask<&NativeWindow::monitor, WhichMonitor::current>},
    {"primary_monitor", ask<&NativeWindow::monitor, WhichMonitor::primary>},
    {"available_monitors", available_monitors},
    {"monitor_from_point", monitor_from_point},
    {"cursor_position", cursor_position},
    {"internal_toggle_maximize", toggle_maximize},
    {"activity_name", unavailable},
    {"scene_identifier", unavailable},
};

constexpr QueryEntry webview_queries[] = {
    {"webview_size", ask<&NativeWindow::size, WindowArea::webview>},
    {"webview_position", ask<&NativeWindow::position, WindowArea::webview>},
    {"internal_toggle_devtools", toggle_devtools},
};

struct QueryFamily {
    std::span<const QueryEntry> queries;
    WindowQuery otherwise;
};

constexpr QueryFamily family_table(WindowFamily family) {
    return family == WindowFamily::window ? QueryFamily{window_queries, not_found}
                                          : QueryFamily{webview_queries, unavailable};
}

}  // namespace

CommandReply window_family_query(NativeWindow& window, const CommandCall& call, WindowFamily family,
                                 std::string_view command) {
    const QueryFamily table = family_table(family);
    const auto entry = std::ranges::find(table.queries, command, &QueryEntry::name);
    return (entry != table.queries.end() ? entry->query : table.otherwise)(window, call);
}

std::vector<std::string_view> window_query_names(WindowFamily family) {
    std::vector<std::string_view> names;
    for (const QueryEntry& entry : family_table(family).queries) {
        names.push_back(entry.name);
    }
    return names;
}

}  // namespace framework::detail
