#pragma once
// The framework's own commands, named "plugin:<family>|<command>".

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/command.hpp"

namespace framework::detail {

struct AppState;

// Answers an admitted core command. Names outside the framework's families get the not-found
// error; families this platform layer cannot serve get an error naming the command. `origin`
// is the calling frame's origin, which keeps the listeners of different frames apart.
void run_core_command(AppState& app, CommandCall& call, std::string_view origin);

struct CoreCommandName {
    std::string_view family;
    std::string_view command;
};

// Every command the core families answer by name, an answer that this platform layer cannot
// serve it included: each must have its permissions in the family's catalogue.
std::vector<CoreCommandName> core_command_names();

// The error of a command that this platform layer cannot serve.
std::string unavailable_error(std::string_view command);

// The script that hands one event to the page's listeners in a webview's top frame.
std::string event_delivery_script(std::string_view event, const nlohmann::json& payload);
std::string event_delivery_script(std::string_view event, const nlohmann::ordered_json& payload);

// The origin that a document at `url` puts into its requests' Origin header: the URL's origin,
// and for a custom scheme with a host (the framework's asset scheme among them), which has no
// origin of its own in URL terms, its scheme and host as the webview names it. Nothing for a
// document of an opaque origin.
std::optional<std::string> document_origin(std::string_view url);

// Event names: letters, digits and "-", "/", ":", "_", not empty.
bool is_valid_event_name(std::string_view event);

}  // namespace framework::detail
