// The command transport's argument reading. Input: one byte choosing the command, then the
// request body. Whatever the body, the call is answered exactly once, with JSON on success and
// a text on failure, nothing ends the process, and a body read as JSON is no longer JSON with
// a letter after it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "framework/acl.hpp"
#include "framework/command.hpp"
#include "framework/core_catalogs.hpp"
#include "framework/detail/app_state.hpp"
#include "framework/detail/transport.hpp"

namespace {

namespace detail = framework::detail;
using json = nlohmann::json;

constexpr std::string_view app_command = "fuzz_read";
constexpr std::string_view page_origin = "https://home.example";

// Reads every argument kind, as the program's commands do, and answers with what it read.
bool read_arguments(framework::CommandCall& call) {
    json out = json::object();
    const auto put = [&out](const char* key, const auto& result) {
        out[key] = result ? json(result->has_value()) : json(result.error());
    };
    auto required = call.required_string("text");
    out["text"] = required ? json(*required) : json(required.error());
    put("label", call.optional_string("label"));
    put("width", call.optional_number("width"));
    put("total", call.optional_whole_number("total"));
    auto window = call.calling_window();
    out["window"] = window.has_value();
    call.resolve(std::move(out));
    return true;
}

std::shared_ptr<detail::AppState> make_app() {
    auto app = std::make_shared<detail::AppState>();
    app->context.config.identifier = "org.example.fuzz";
    app->context.catalogs = framework::core_catalogs();
    const std::string_view commands[] = {app_command};
    app->context.catalogs.emplace(std::string(framework::app_catalog_name),
                                  framework::command_catalog(commands));
    framework::AccessGrant grant{
        .allow_local = false,
        .remote_patterns = {std::string(page_origin)},
        .window_patterns = {"main"},
        .webview_patterns = {},
        .permissions = {"core:default", framework::allow_permission_id(app_command)}};
    auto resolved = framework::resolve_grant(grant, app->context.catalogs);
    if (!resolved) {
        std::abort();
    }
    app->context.granted_commands = std::move(resolved->granted);
    app->handler = read_arguments;
    return app;
}

// The program's own command and core commands that copy, walk or forward their arguments.
constexpr std::string_view paths[] = {
    "/fuzz_read",
    "/plugin%3Aevent%7Cemit",
    "/plugin%3Aevent%7Cemit_to",
    "/plugin%3Aevent%7Clisten",
    "/plugin%3Apath%7Cjoin",
    "/plugin%3Apath%7Cresolve_directory",
    "/plugin%3Awindow%7Ctitle",
    "/plugin%3Aapp%7Cregister_listener",
};

// Sends one request and checks that it is answered exactly once; gives the answer.
detail::IpcResponse send(std::string_view path, std::vector<std::uint8_t> body) {
    static const auto app = make_app();
    static const auto window = std::make_shared<detail::WindowState>("main", app);
    detail::IpcRequest request{.method = "POST",
                               .origin = std::string(page_origin),
                               .content_type = "application/json",
                               .path = std::string(path),
                               .body = std::move(body)};
    std::vector<detail::IpcResponse> responses;
    detail::handle_ipc_request(
        app, window, std::move(request),
        [&responses](detail::IpcResponse response) { responses.push_back(std::move(response)); });
    window->listeners.clear();  // listen calls would otherwise pile up across inputs
    if (responses.size() != 1) {
        std::abort();
    }
    const detail::IpcResponse& response = responses.front();
    if (response.status == 200) {
        if (!json::accept(response.body)) {
            std::abort();
        }
    } else if (response.status != 400 || response.body.empty()) {
        std::abort();
    }
    return responses.front();
}

bool refused_as_not_json(const detail::IpcResponse& response) {
    return response.status == 400 && response.body.ends_with("are not valid JSON");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view path = paths[data[0] % std::size(paths)];
    std::vector<std::uint8_t> body(data + 1, data + size);
    const auto answer = send(path, body);
    // An empty body stands for no arguments, so only a body that was read needs the second look.
    if (!body.empty() && !refused_as_not_json(answer)) {
        body.push_back('x');
        if (!refused_as_not_json(send(path, std::move(body)))) {
            std::abort();
        }
    }
    return 0;
}
