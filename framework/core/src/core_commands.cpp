// The framework's own command families. Event, app and path are answered here; the window and
// webview queries go to the native window; image, menu, tray and resources have no backing on
// this platform layer and say so.
#include "framework/detail/core_commands.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "framework/acl.hpp"
#include "framework/detail/app_state.hpp"
#include "framework/detail/window_queries.hpp"
#include "platform/files.hpp"
#include "platform/user_folders.hpp"
#include "urlkit/url.hpp"

namespace framework::detail {

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

template <class T>
using Result = std::expected<T, std::string>;

struct Name {
    std::string_view family;
    std::string_view command;
};

std::optional<Name> split_name(std::string_view name) {
    constexpr std::string_view prefix = "plugin:";
    if (!name.starts_with(prefix)) {
        return std::nullopt;
    }
    name.remove_prefix(prefix.size());
    const std::size_t bar = name.find('|');
    if (bar == std::string_view::npos) {
        return std::nullopt;
    }
    return Name{name.substr(0, bar), name.substr(bar + 1)};
}

// ---- event family

// The listener id the page gave: a whole number.
Result<std::uint64_t> listener_id(const CommandCall& call, std::string_view key) {
    auto id = call.optional_whole_number(key);
    if (!id) {
        return std::unexpected(std::move(id.error()));
    }
    if (!*id) {
        return std::unexpected(argument_error(call.command(), key, "a listener id is required"));
    }
    return **id;
}

Result<std::string> event_name(const CommandCall& call) {
    auto event = call.required_string("event");
    if (!event) {
        return event;
    }
    if (!is_valid_event_name(*event)) {
        return std::unexpected(
            argument_error(call.command(), "event",
                           "event names hold only letters, digits and \"-\", \"/\", \":\", \"_\""));
    }
    return event;
}

// The payload argument as given; a missing payload is null.
json payload_of(const CommandCall& call) {
    if (const auto* args = std::get_if<json>(&call.args()); args && args->is_object()) {
        if (const auto it = args->find("payload"); it != args->end()) {
            return *it;
        }
    }
    return nullptr;
}

CommandReply event_command(CommandCall& call, std::string_view command, std::string_view origin) {
    auto event = event_name(call);
    if (!event) {
        return std::unexpected(std::move(event.error()));
    }
    if (command == "listen" || command == "unlisten") {
        auto window = call.calling_window();
        if (!window) {
            return std::unexpected(std::move(window.error()));
        }
        auto id = listener_id(call, command == "listen" ? "handler" : "eventId");
        if (!id) {
            return std::unexpected(std::move(id.error()));
        }
        if (command == "listen") {
            window->state()->listeners.add(std::string(origin), *id, std::move(*event));
            return json(*id);
        }
        window->state()->listeners.remove(std::string(origin), *id);
        return nullptr;
    }
    if (command == "emit") {
        call.app().emit(*event, payload_of(call));
        return nullptr;
    }
    if (command == "emit_to") {
        auto target = call.required_string("target");
        if (!target) {
            return std::unexpected(std::move(target.error()));
        }
        call.app().emit_to(*target, *event, payload_of(call));
        return nullptr;
    }
    return std::unexpected(not_found_error(call.command()));
}

// ---- app family

CommandReply app_command(AppState& app, CommandCall& call, std::string_view command) {
    const AppContext& context = app.context;
    if (command == "name") {
        return json(context.package.name);
    }
    if (command == "version") {
        return json(to_string(context.package.version));
    }
    if (command == "identifier") {
        return json(context.config.identifier);
    }
    if (command == "framework_version") {
        return json(std::string(framework_version));
    }
    if (command == "bundle_type") {
        // The program runs from a build tree or a plain install; no package kind is known.
        return nullptr;
    }
    if (command == "supports_multiple_windows") {
        return json(true);
    }
    if (command == "register_listener" || command == "remove_listener") {
        // Application-level events (a platform's back button and the like) do not occur here;
        // registering for one is accepted and never fires.
        auto event = event_name(call);
        if (!event) {
            return std::unexpected(std::move(event.error()));
        }
        return nullptr;
    }
    if (command == "default_window_icon" || command == "app_show" || command == "app_hide" ||
        command == "set_app_theme" || command == "set_dock_visibility" ||
        command == "fetch_data_store_identifiers" || command == "remove_data_store") {
        return std::unexpected(unavailable_error(call.command()));
    }
    return std::unexpected(not_found_error(call.command()));
}

// ---- path family (POSIX paths, lexical unless told otherwise)

Result<std::vector<std::string>> string_list(const CommandCall& call, std::string_view key) {
    const auto* args = std::get_if<json>(&call.args());
    if (args == nullptr || !args->is_object()) {
        auto probe = call.required_string(key);  // gives the framework's argument error
        return std::unexpected(probe ? argument_error(call.command(), key, "expected a list")
                                     : probe.error());
    }
    const auto it = args->find(key);
    if (it == args->end() || !it->is_array()) {
        return std::unexpected(argument_error(call.command(), key, "expected a list of strings"));
    }
    std::vector<std::string> out;
    for (const json& item : *it) {
        if (!item.is_string()) {
            return std::unexpected(
                argument_error(call.command(), key, "expected a list of strings"));
        }
        out.push_back(item.get<std::string>());
    }
    return out;
}

// Drops trailing separators, keeping a lone root.
std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string normalized(const fs::path& path) {
    if (path.empty()) {
        return ".";
    }
    std::string text = without_trailing_slashes(path.lexically_normal().string());
    return text.empty() ? "." : text;
}

// A base folder by name: the user's folders as the platform places them, and this
// application's folders inside them.
Result<fs::path> base_directory(const AppContext& context, std::string_view name,
                                std::string_view command) {
    namespace platform = solvane::platform;
    using platform::UserFolder;
    struct Base {
        std::string_view name;
        UserFolder folder;
        bool in_app_folder;          // the application's own folder inside it
        std::string_view subfolder;  // and this folder inside that
    };
    static constexpr Base bases[] = {
        {"home", UserFolder::home, false, {}},
        {"data", UserFolder::data, false, {}},
        {"config", UserFolder::config, false, {}},
        {"cache", UserFolder::cache, false, {}},
        {"runtime", UserFolder::runtime, false, {}},
        {"app_data", UserFolder::data, true, {}},
        {"app_local_data", UserFolder::data, true, {}},
        {"app_config", UserFolder::config, true, {}},
        {"app_cache", UserFolder::cache, true, {}},
        {"app_log", UserFolder::data, true, "logs"},
    };
    const auto failed = [&](std::string_view text) {
        return std::unexpected("command `" + std::string(command) + "`: " + std::string(text));
    };
    if (name == "temp") {
        auto temp = platform::temp_folder();
        if (!temp) {
            return failed("no temporary folder: " + temp.error().text);
        }
        return *temp;
    }
    for (const Base& base : bases) {
        if (base.name != name) {
            continue;
        }
        auto folder = platform::user_folder(base.folder);
        if (!folder) {
            return failed(folder.error().text);
        }
        if (!base.in_app_folder) {
            return *folder;
        }
        fs::path app_folder = *folder / context.config.identifier;
        if (!base.subfolder.empty()) {
            app_folder /= base.subfolder;
        }
        return app_folder;
    }
    return std::unexpected(argument_error(command, "directory", "unknown base folder"));
}

CommandReply path_command(AppState& app, CommandCall& call, std::string_view command) {
    if (command == "join" || command == "resolve") {
        auto parts = string_list(call, "paths");
        if (!parts) {
            return std::unexpected(std::move(parts.error()));
        }
        fs::path joined;
        for (const std::string& part : *parts) {
            joined /= part;  // an absolute part starts afresh
        }
        if (command == "resolve") {
            std::error_code error;
            joined = fs::absolute(joined.empty() ? fs::path(".") : joined, error);
            if (error) {
                return std::unexpected("command `" + call.command() + "`: " + error.message());
            }
        }
        return json(normalized(joined));
    }
    if (command == "resolve_directory") {
        auto directory = call.required_string("directory");
        if (!directory) {
            return std::unexpected(std::move(directory.error()));
        }
        auto path = call.optional_string("path");
        if (!path) {
            return std::unexpected(std::move(path.error()));
        }
        auto base = base_directory(app.context, *directory, call.command());
        if (!base) {
            return std::unexpected(std::move(base.error()));
        }
        const fs::path relative = path->value_or("");
        if (relative.is_absolute()) {
            return std::unexpected(
                argument_error(call.command(), "path", "expected a relative path"));
        }
        return json(normalized(*base / relative));
    }

    auto path = call.required_string("path");
    if (!path) {
        return std::unexpected(std::move(path.error()));
    }
    const fs::path trimmed = without_trailing_slashes(*path);
    if (command == "basename") {
        auto ext = call.optional_string("ext");
        if (!ext) {
            return std::unexpected(std::move(ext.error()));
        }
        std::string name = trimmed == "/" ? "" : trimmed.filename().string();
        if (*ext && !(*ext)->empty() && name.size() > (*ext)->size() && name.ends_with(**ext)) {
            name.resize(name.size() - (*ext)->size());
        }
        return json(name);
    }
    if (command == "dirname") {
        if (trimmed.empty()) {
            return json(".");
        }
        const fs::path parent = trimmed.parent_path();
        return json(parent.empty() ? std::string(".") : without_trailing_slashes(parent.string()));
    }
    if (command == "extname") {
        const fs::path name = trimmed.filename();
        const std::string extension = name.extension().string();
        return json(extension.empty() ? std::string() : extension.substr(1));
    }
    if (command == "is_absolute") {
        return json(fs::path(*path).is_absolute());
    }
    if (command == "normalize") {
        return json(normalized(*path));
    }
    return std::unexpected(not_found_error(call.command()));
}

// ---- window and webview families

CommandReply window_list(AppState& app) {
    json labels = json::array();
    for (const auto& window : app.windows()) {
        if (window->open.load()) {
            labels.push_back(window->label);
        }
    }
    return labels;
}

CommandReply webview_list(AppState& app) {
    json webviews = json::array();
    for (const auto& window : app.windows()) {
        if (window->open.load()) {
            webviews.push_back({{"label", window->label}, {"windowLabel", window->label}});
        }
    }
    return webviews;
}

// Queries name their window by "label"; without one they mean the calling window.
CommandReply native_query(AppState& app, CommandCall& call, std::string_view family,
                          std::string_view command) {
    auto label = call.optional_string("label");
    if (!label) {
        return std::unexpected(std::move(label.error()));
    }
    std::shared_ptr<WindowState> target;
    if (*label) {
        target = app.find_window(**label);
        if (!target || !target->open.load()) {
            return std::unexpected("command `" + call.command() + "`: no window labelled `" +
                                   **label + "`");
        }
    } else {
        auto window = call.calling_window();
        if (!window) {
            return std::unexpected(std::move(window.error()));
        }
        target = window->state();
    }
    if (!app.on_ui_thread() || !target->native) {
        return std::unexpected(window_closed_error(target->label).message);
    }
    return window_family_query(*target->native, call, family, command);
}

}  // namespace

std::string unavailable_error(std::string_view command) {
    return "command `" + std::string(command) + "` is not available on this platform";
}

std::optional<std::string> document_origin(std::string_view url) {
    const auto parsed = urlkit::parse(url);
    if (!parsed) {
        return std::nullopt;
    }
    if (std::string origin = parsed->origin(); origin != "null") {
        return origin;
    }
    if (parsed->hostname().empty() || parsed->scheme() == "file") {
        return std::nullopt;
    }
    return parsed->scheme() + "://" + parsed->host();
}

bool is_valid_event_name(std::string_view event) {
    return !event.empty() && std::ranges::all_of(event, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '/' || c == ':' || c == '_';
    });
}

namespace {

// ASCII-only JSON is also a valid script literal, whatever the payload holds.
template <class Json>
std::string script_literal(const Json& value) {
    return value.dump(-1, ' ', true, Json::error_handler_t::replace);
}

template <class Json>
std::string delivery_script(std::string_view event, const Json& payload) {
    return "window.__WEBAPP__&&window.__WEBAPP__.event.__deliver(" + script_literal(json(event)) +
           "," + script_literal(payload) + ");";
}

}  // namespace

std::string event_delivery_script(std::string_view event, const nlohmann::json& payload) {
    return delivery_script(event, payload);
}

std::string event_delivery_script(std::string_view event, const nlohmann::ordered_json& payload) {
    return delivery_script(event, payload);
}

void run_core_command(AppState& app, CommandCall& call, std::string_view origin) {
    const auto name = split_name(call.command());
    if (!name) {
        call.reject(not_found_error(call.command()));
        return;
    }
    const std::string_view family = name->family;
    const std::string_view command = name->command;
    CommandReply reply;
    if (family == "event") {
        reply = event_command(call, command, origin);
    } else if (family == "app") {
        reply = app_command(app, call, command);
    } else if (family == "path") {
        reply = path_command(app, call, command);
    } else if (family == "window" && command == "get_all_windows") {
        reply = window_list(app);
    } else if (family == "webview" && command == "get_all_webviews") {
        reply = webview_list(app);
    } else if (family == "window" || family == "webview") {
        reply = native_query(app, call, family, command);
    } else if (family == "image" || family == "menu" || family == "tray" || family == "resources") {
        reply = std::unexpected(unavailable_error(call.command()));
    } else {
        reply = std::unexpected(not_found_error(call.command()));
    }
    call.reply(std::move(reply));
}

}  // namespace framework::detail
