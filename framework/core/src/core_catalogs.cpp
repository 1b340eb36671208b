#include "framework/core_catalogs.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

namespace framework {

namespace {

// One command family: the commands its default set allows, then the others, each a list of
// names separated by single spaces. The default sets hold queries, listener registration and
// the two toggles; creating, showing, moving, resizing, changing and closing windows and
// webviews is left out of them.
struct Family {
    std::string_view name;
    std::string_view default_commands;
    std::string_view other_commands;
};

// In the order of the core default set's members.
constexpr std::array<Family, 9> families{{
    {"path", "basename dirname extname is_absolute join normalize resolve resolve_directory", ""},
    {"event", "emit emit_to listen unlisten", ""},
    {"window",
     "activity_name available_monitors current_monitor cursor_position get_all_windows "
     "inner_position inner_size internal_toggle_maximize is_always_on_top is_closable "
     "is_decorated is_enabled is_focused is_fullscreen is_maximizable is_maximized "
     "is_minimizable is_minimized is_resizable is_visible monitor_from_point "
     "outer_position outer_size primary_monitor scale_factor scene_identifier theme title",
     "center close create destroy hide maximize minimize request_user_attention "
     "set_always_on_bottom set_always_on_top set_background_color set_badge_count "
     "set_badge_label set_closable set_content_protected set_cursor_grab set_cursor_icon "
     "set_cursor_position set_cursor_visible set_decorations set_effects set_enabled "
     "set_focus set_focusable set_fullscreen set_icon set_ignore_cursor_events "
     "set_max_size set_maximizable set_min_size set_minimizable set_overlay_icon "
     "set_position set_progress_bar set_resizable set_shadow set_simple_fullscreen "
     "set_size set_size_constraints set_skip_taskbar set_theme set_title "
     "set_title_bar_style set_visible_on_all_workspaces show start_dragging "
     "start_resize_dragging toggle_maximize unmaximize unminimize"},
    {"webview", "get_all_webviews internal_toggle_devtools webview_position webview_size",
     "clear_all_browsing_data create_webview create_webview_window print reparent "
     "set_webview_auto_resize set_webview_background_color set_webview_focus "
     "set_webview_position set_webview_size set_webview_zoom webview_close webview_hide "
     "webview_show"},
    {"app",
     "bundle_type framework_version identifier name register_listener remove_listener "
     "supports_multiple_windows version",
     "app_hide app_show default_window_icon fetch_data_store_identifiers remove_data_store "
     "set_app_theme set_dock_visibility"},
    {"image", "from_bytes from_path new rgba size", ""},
    {"resources", "close", ""},
    {"menu",
     "append create_default get insert is_checked is_enabled items new popup prepend "
     "remove remove_at set_accelerator set_as_app_menu set_as_help_menu_for_nsapp "
     "set_as_window_menu set_as_windows_menu_for_nsapp set_checked set_enabled set_icon "
     "set_text text",
     ""},
    {"tray",
     "get_by_id new remove_by_id set_icon set_icon_as_template set_icon_with_as_template "
     "set_menu set_show_menu_on_left_click set_temp_dir_path set_title set_tooltip "
     "set_visible",
     ""},
}};

template <class F>
void for_each_word(std::string_view words, F&& f) {
    while (!words.empty()) {
        const std::size_t space = words.find(' ');
        f(words.substr(0, space));
        words = space == std::string_view::npos ? std::string_view{} : words.substr(space + 1);
    }
}

std::string converted(std::string_view command) {
    std::string out(command);
    std::ranges::replace(out, '_', '-');
    return out;
}

void add_command(PermissionCatalog& catalog, std::string_view command) {
    CommandPermission allow;
    allow.identifier = allow_permission_id(command);
    allow.allowed_commands.emplace_back(command);
    CommandPermission deny;
    deny.identifier = deny_permission_id(command);
    deny.denied_commands.emplace_back(command);
    catalog.permissions.emplace(allow.identifier, std::move(allow));
    catalog.permissions.emplace(deny.identifier, std::move(deny));
}

}  // namespace

std::string allow_permission_id(std::string_view command) {
    return "allow-" + converted(command);
}

std::string deny_permission_id(std::string_view command) {
    return "deny-" + converted(command);
}

PermissionCatalog command_catalog(std::span<const std::string_view> commands) {
    PermissionCatalog catalog;
    for (std::string_view command : commands) {
        add_command(catalog, command);
    }
    return catalog;
}

std::map<std::string, PermissionCatalog> core_catalogs() {
    std::map<std::string, PermissionCatalog> catalogs;
    PermissionGroup core_default{.identifier = "default", .description = "", .permissions = {}};
    for (const Family& family : families) {
        const std::string name = "core:" + std::string(family.name);
        PermissionCatalog catalog;
        for_each_word(family.default_commands,
                      [&](std::string_view c) { add_command(catalog, c); });
        for_each_word(family.other_commands, [&](std::string_view c) { add_command(catalog, c); });
        PermissionGroup family_default{
            .identifier = "default", .description = "", .permissions = {}};
        for_each_word(family.default_commands, [&](std::string_view c) {
            family_default.permissions.push_back(allow_permission_id(c));
        });
        catalog.default_set = std::move(family_default);
        core_default.permissions.push_back(name + ":default");
        catalogs.emplace(name, std::move(catalog));
    }
    PermissionCatalog core;
    core.default_set = std::move(core_default);
    catalogs.emplace("core", std::move(core));
    return catalogs;
}

}  // namespace framework
