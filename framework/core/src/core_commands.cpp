// The framework's own command families. Event, app and path are answered here; the window and
// webview queries go to the native window; image, menu, tray and resources have no backing on
// this platform layer and say so.
#include "framework/detail/core_commands.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <span>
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
                           R"(event names hold only letters, digits and "-", "/", ":", "_")"));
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

// What a core command's handler is given.
struct CoreCall {
    AppState& app;
    CommandCall& call;
    std::string_view origin;   // the calling frame's, which keeps frames' listeners apart
    std::string_view command;  // the name within the family
};
using CoreHandler = CommandReply (*)(CoreCall&);

struct CoreCommand {
    std::string_view name;
    CoreHandler handler;
};

CommandReply not_found(CoreCall& core) {
    return std::unexpected(not_found_error(core.call.command()));
}

CommandReply unavailable(CoreCall& core) {
    return std::unexpected(unavailable_error(core.call.command()));
}

// "listen" and "unlisten" keep a listener per calling frame, named by the id the page gave.
template <bool listen>
CommandReply listener_change(CoreCall& core) {
    CommandCall& call = core.call;
    auto event = event_name(call);
    if (!event) {
        return std::unexpected(std::move(event.error()));
    }
    auto window = call.calling_window();
    if (!window) {
        return std::unexpected(std::move(window.error()));
    }
    auto id = listener_id(call, listen ? "handler" : "eventId");
    if (!id) {
        return std::unexpected(std::move(id.error()));
    }
    if constexpr (listen) {
        window->state()->listeners.add(std::string(core.origin), *id, std::move(*event));
        return json(*id);
    } else {
        window->state()->listeners.remove(std::string(core.origin), *id);
        return nullptr;
    }
}

CommandReply emit(CoreCall& core) {
    auto event = event_name(core.call);
    if (!event) {
        return std::unexpected(std::move(event.error()));
    }
    // Emitting fails only once the event loop has ended, when no reply reaches a page either.
    (void)core.call.app().emit(*event, payload_of(core.call));
    return nullptr;
}

CommandReply emit_to(CoreCall& core) {
    auto event = event_name(core.call);
    if (!event) {
        return std::unexpected(std::move(event.error()));
    }
    auto target = core.call.required_string("target");
    if (!target) {
        return std::unexpected(std::move(target.error()));
    }
    (void)core.call.app().emit_to(*target, *event, payload_of(core.call));
    return nullptr;
}

// Any other name of the event family: its event is judged first, as for the named ones.
CommandReply other_event_command(CoreCall& core) {
    auto event = event_name(core.call);
    if (!event) {
        return std::unexpected(std::move(event.error()));
    }
    return not_found(core);
}

constexpr CoreCommand event_commands[] = {
    {"listen", listener_change<true>},
    {"unlisten", listener_change<false>},
    {"emit", emit},
    {"emit_to", emit_to},
};

// ---- app family

CommandReply package_name(CoreCall& core) {
    return json(core.app.context.package.name);
}

CommandReply package_version(CoreCall& core) {
    return json(to_string(core.app.context.package.version));
}

CommandReply identifier(CoreCall& core) {
    return json(core.app.context.config.identifier);
}

CommandReply version_of_framework(CoreCall&) {
    return json(std::string(framework_version));
}

// The program runs from a build tree or a plain install; no package kind is known.
CommandReply bundle_type(CoreCall&) {
    return nullptr;
}

CommandReply supports_multiple_windows(CoreCall&) {
    return json(true);
}

// Application-level events (a platform's back button and the like) do not occur here;
// registering for one is accepted and never fires.
CommandReply app_listener(CoreCall& core) {
    auto event = event_name(core.call);
    if (!event) {
        return std::unexpected(std::move(event.error()));
    }
    return nullptr;
}

constexpr CoreCommand app_commands[] = {
    {"name", package_name},
    {"version", package_version},
    {"identifier", identifier},
    {"framework_version", version_of_framework},
    {"bundle_type", bundle_type},
    {"supports_multiple_windows", supports_multiple_windows},
    {"register_listener", app_listener},
    {"remove_listener", app_listener},
    {"default_window_icon", unavailable},
    {"app_show", unavailable},
    {"app_hide", unavailable},
    {"set_app_theme", unavailable},
    {"set_dock_visibility", unavailable},
    {"fetch_data_store_identifiers", unavailable},
    {"remove_data_store", unavailable},
};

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
            return failed("no temporary folder: " + temp.error().text());
        }
        return *temp;
    }
    for (const Base& base : bases) {
        if (base.name != name) {
            continue;
        }
        auto folder = platform::user_folder(base.folder);
        if (!folder) {
            return failed(folder.error().text());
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

// "join" and "resolve": the paths joined, an absolute one starting afresh; "resolve" makes the
// result absolute against the working folder.
template <bool absolute>
CommandReply joined_paths(CoreCall& core) {
    auto parts = string_list(core.call, "paths");
    if (!parts) {
        return std::unexpected(std::move(parts.error()));
    }
    fs::path joined;
    for (const std::string& part : *parts) {
        joined /= part;
    }
    if constexpr (absolute) {
        std::error_code error;
        joined = fs::absolute(joined.empty() ? fs::path(".") : joined, error);
        if (error) {
            return std::unexpected("command `" + core.call.command() + "`: " + error.message());
        }
    }
    return json(normalized(joined));
}

CommandReply resolve_directory(CoreCall& core) {
    CommandCall& call = core.call;
    auto read = call.arguments<std::string, std::optional<std::string>>("directory", "path");
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    const auto& [directory, path] = *read;
    auto base = base_directory(core.app.context, directory, call.command());
    if (!base) {
        return std::unexpected(std::move(base.error()));
    }
    const fs::path relative = path.value_or("");
    if (relative.is_absolute()) {
        return std::unexpected(argument_error(call.command(), "path", "expected a relative path"));
    }
    return json(normalized(*base / relative));
}

// The commands that take one "path": each is a function of the path as given and of the path
// without its trailing separators.
using PathRule = CommandReply (*)(const CommandCall&, const std::string& path,
                                  const fs::path& trimmed);

template <PathRule rule>
CommandReply on_path(CoreCall& core) {
    auto path = core.call.required_string("path");
    if (!path) {
        return std::unexpected(std::move(path.error()));
    }
    return rule(core.call, *path, fs::path(without_trailing_slashes(*path)));
}

CommandReply basename(const CommandCall& call, const std::string&, const fs::path& trimmed) {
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

CommandReply dirname(const CommandCall&, const std::string&, const fs::path& trimmed) {
    if (trimmed.empty()) {
        return json(".");
    }
    const fs::path parent = trimmed.parent_path();
    return json(parent.empty() ? std::string(".") : without_trailing_slashes(parent.string()));
}

CommandReply extname(const CommandCall&, const std::string&, const fs::path& trimmed) {
    const std::string extension = trimmed.filename().extension().string();
    return json(extension.empty() ? std::string() : extension.substr(1));
}

CommandReply is_absolute(const CommandCall&, const std::string& path, const fs::path&) {
    return json(fs::path(path).is_absolute());
}

CommandReply normalize(const CommandCall&, const std::string& path, const fs::path&) {
    return json(normalized(path));
}

constexpr CoreCommand path_commands[] = {
    {"join", joined_paths<false>},
    {"resolve", joined_paths<true>},
    {"resolve_directory", resolve_directory},
    {"basename", on_path<basename>},
    {"dirname", on_path<dirname>},
    {"extname", on_path<extname>},
    {"is_absolute", on_path<is_absolute>},
    {"normalize", on_path<normalize>},
};

// Any other name of the path family: its path argument is judged first, as for the named ones.
CommandReply other_path_command(CoreCall& core) {
    auto path = core.call.required_string("path");
    if (!path) {
        return std::unexpected(std::move(path.error()));
    }
    return not_found(core);
}

// ---- window and webview families

CommandReply window_list(CoreCall& core) {
    json labels = json::array();
    for (const auto& window : core.app.windows()) {
        if (window->open.load()) {
            labels.push_back(window->label);
        }
    }
    return labels;
}

CommandReply webview_list(CoreCall& core) {
    json webviews = json::array();
    for (const auto& window : core.app.windows()) {
        if (window->open.load()) {
            webviews.push_back({{"label", window->label}, {"windowLabel", window->label}});
        }
    }
    return webviews;
}

// Queries name their window by "label"; without one they mean the calling window.
template <WindowFamily family>
CommandReply native_query(CoreCall& core) {
    CommandCall& call = core.call;
    auto label = call.optional_string("label");
    if (!label) {
        return std::unexpected(std::move(label.error()));
    }
    std::shared_ptr<WindowState> target;
    if (*label) {
        target = core.app.find_window(**label);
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
    if (!core.app.on_ui_thread() || !target->native) {
        return std::unexpected(window_closed_error(target->label).message);
    }
    return window_family_query(*target->native, call, family, core.command);
}

constexpr CoreCommand window_commands[] = {{"get_all_windows", window_list}};
constexpr CoreCommand webview_commands[] = {{"get_all_webviews", webview_list}};

// One family: the commands it answers by name, and what it answers for any other name.
struct CoreFamily {
    std::string_view name;
    std::span<const CoreCommand> commands;
    CoreHandler otherwise;
};

// The window and webview families answer their queries in the window's own table
// (window_queries.cpp); image, menu, tray and resources have no backing here.
constexpr CoreFamily core_families[] = {
    {"event", event_commands, other_event_command},
    {"app", app_commands, not_found},
    {"path", path_commands, other_path_command},
    {"window", window_commands, native_query<WindowFamily::window>},
    {"webview", webview_commands, native_query<WindowFamily::webview>},
    {"image", {}, unavailable},
    {"menu", {}, unavailable},
    {"tray", {}, unavailable},
    {"resources", {}, unavailable},
};

CoreHandler handler_for(std::string_view family, std::string_view command) {
    const auto* const found = std::ranges::find(core_families, family, &CoreFamily::name);
    if (found == std::ranges::end(core_families)) {
        return not_found;
    }
    const auto entry = std::ranges::find(found->commands, command, &CoreCommand::name);
    return entry != found->commands.end() ? entry->handler : found->otherwise;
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
    CoreCall core{.app = app, .call = call, .origin = origin, .command = name->command};
    call.reply(handler_for(name->family, name->command)(core));
}

std::vector<CoreCommandName> core_command_names() {
    std::vector<CoreCommandName> names;
    for (const CoreFamily& family : core_families) {
        for (const CoreCommand& command : family.commands) {
            names.push_back({family.name, command.name});
        }
    }
    for (const auto& [family, label] :
         {std::pair{WindowFamily::window, "window"}, std::pair{WindowFamily::webview, "webview"}}) {
        for (std::string_view command : window_query_names(family)) {
            names.push_back({label, command});
        }
    }
    return names;
}

}  // namespace framework::detail
