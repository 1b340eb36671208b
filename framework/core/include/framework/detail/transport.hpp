#pragma once
// The platform-neutral half of the command transport: one request of the command scheme in,
// exactly one response out. The backend turns its webview's request into an IpcRequest and
// the IpcResponse back into the webview's reply.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace framework::detail {

struct AppState;
struct WindowState;

struct IpcRequest {
    std::string method;
    std::optional<std::string> origin;  // the Origin header, when the request carries one
    std::string content_type;
    std::string path;  // "/" followed by the percent-encoded command name
    std::vector<std::uint8_t> body;
};

struct IpcResponse {
    int status = 200;
    std::string content_type;
    std::string body;
    std::string allow_origin;  // echoed as Access-Control-Allow-Origin when not empty
};

// Called exactly once, possibly later and from another thread.
using IpcResponder = std::function<void(IpcResponse)>;

// Checks the method and the origin, admits the call against the access grant, and hands it to
// the framework's core commands ("plugin:<family>|<name>") or to the application's handler.
// `window` is the window whose webview sent the request, or nullptr.
void handle_ipc_request(const std::shared_ptr<AppState>& app,
                        const std::shared_ptr<WindowState>& window, IpcRequest request,
                        IpcResponder respond);

// The command name of a request path, percent-decoded; nullopt when malformed.
std::optional<std::string> command_from_path(std::string_view path);

}  // namespace framework::detail
