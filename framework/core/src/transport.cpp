// The command transport's checks and routing, independent of the webview that carries it.
#include "framework/detail/transport.hpp"

#include <exception>
#include <utility>
#include <vector>

#include "framework/acl.hpp"
#include "framework/detail/app_state.hpp"
#include "framework/detail/core_commands.hpp"
#include "framework/schemes.hpp"
#include "json_reader.hpp"
#include "textkit/ascii.hpp"
#include "textkit/percent.hpp"
#include "urlkit/url.hpp"

namespace framework::detail {

namespace {

using json = nlohmann::json;

constexpr std::string_view plugin_prefix = "plugin:";
constexpr std::string_view text_type = "text/plain; charset=utf-8";
constexpr std::string_view json_type = "application/json";

// Arguments and payloads are copied and written out by functions that recurse once per level,
// so a value nested deeper than this could end the process by overflowing the stack.
constexpr std::size_t max_argument_depth = 512;

std::string arguments_error(const std::string& command, const JsonReadError& error) {
    const std::string too_deep =
        " more than " + std::to_string(max_argument_depth) + " levels deep";
    if (error.kind == JsonReadError::Kind::malformed) {
        return "the arguments of command `" + command + "` are not valid JSON";
    }
    if (error.member) {
        return argument_error(command, *error.member, "nested" + too_deep);
    }
    return "the arguments of command `" + command + "` nest" + too_deep;
}

bool is_json_type(std::string_view content_type) {
    return textkit::equals_ignoring_ascii_case(content_type.substr(0, content_type.find(';')),
                                               json_type);
}

// The calling page as the access table sees it: local when its origin is the asset scheme's.
// Parsing the origin is most of what admission costs, and a thread's calls come from one origin
// after another: the last text parsed is kept with its page, and only the same text reuses it.
const std::optional<CallingPage>& calling_page(const std::string& origin) {
    struct LastParsed {
        std::optional<std::string> origin;
        std::optional<CallingPage> page;
    };
    thread_local LastParsed last;
    if (last.origin != origin) {
        const bool is_local = origin == asset_origin;
        auto url = urlkit::parse(is_local ? std::string(asset_origin) + "/" : origin);
        last.page = url ? std::optional<CallingPage>(
                              CallingPage{.is_local = is_local, .url = std::move(*url)})
                        : std::nullopt;
        last.origin = origin;
    }
    return last.page;
}

}  // namespace

std::optional<std::string> command_from_path(std::string_view path) {
    if (!path.starts_with('/') || path.size() == 1) {
        return std::nullopt;
    }
    path.remove_prefix(1);
    return textkit::percent_decode_strict(path);
}

void handle_ipc_request(const std::shared_ptr<AppState>& app,
                        const std::shared_ptr<WindowState>& window, IpcRequest request,
                        IpcResponder respond) {
    const std::string origin = request.origin.value_or("");
    const auto fail = [&](int status, std::string text) {
        respond(IpcResponse{.status = status,
                            .content_type = std::string(text_type),
                            .body = std::move(text),
                            .allow_origin = origin});
    };

    // A page's fetch always carries its frame's origin; a navigation, an image or a sandboxed
    // frame does not, and such a request names no caller that the access table could admit.
    if (request.method != "POST") {
        fail(405, "the command transport accepts POST requests only");
        return;
    }
    if (!request.origin || origin.empty() || origin == "null") {
        fail(403, "a command call must come from a page with an origin");
        return;
    }
    const auto command = command_from_path(request.path);
    if (!command) {
        fail(400, "the command name of the request is malformed");
        return;
    }
    const std::optional<CallingPage>& page = calling_page(origin);
    const std::string label = window ? window->label : std::string();
    const bool admitted = page && window && window->open.load() &&
                          admits(app->context.granted_commands, *command, *page, label, label) &&
                          !admits(app->context.denied_commands, *command, *page, label, label);
    if (!admitted) {
        fail(403, not_allowed_error(*command));
        return;
    }

    CommandArgs args;
    if (is_json_type(request.content_type)) {
        if (request.body.empty()) {
            args = json::object();
        } else {
            const std::string_view text(reinterpret_cast<const char*>(request.body.data()),
                                        request.body.size());
            auto parsed = read_json(text, max_argument_depth);
            if (!parsed) {
                fail(400, arguments_error(*command, parsed.error()));
                return;
            }
            args = std::move(*parsed);
        }
    } else {
        args = RawPayload{std::move(request.body)};
    }

    ReplySink sink = [respond = std::move(respond), origin](CommandReply reply) {
        if (reply) {
            respond(IpcResponse{.status = 200,
                                .content_type = std::string(json_type),
                                .body = reply->dump(-1, ' ', false, json::error_handler_t::replace),
                                .allow_origin = origin});
        } else {
            respond(IpcResponse{.status = 400,
                                .content_type = std::string(text_type),
                                .body = std::move(reply.error()),
                                .allow_origin = origin});
        }
    };
    // Admission needs a window, so the call always has its calling window here.
    CommandCall call(*command, std::move(args), ShellWindow(window), ShellHandle(app),
                     std::move(sink));
    const auto handled = [&] {
        if (command->starts_with(plugin_prefix)) {
            run_core_command(*app, call, origin);
            return true;
        }
        return app->handler && app->handler(call);
    };
    // An exception must not cross the webview's C callback that brought the request in.
    try {
        if (!handled()) {
            call.reject(not_found_error(*command));
        }
    } catch (const std::exception& error) {
        call.reject("command `" + *command + "` failed: " + error.what());
    } catch (...) {
        call.reject("command `" + *command + "` failed");
    }
    // A call the handler kept neither answered nor moved away is answered by its destructor.
}

}  // namespace framework::detail
