#pragma once
// Building and running an application: the builder takes the context, one command handler
// and one setup step; the handle gives the running application to the application's code.

#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "framework/app_context.hpp"
#include "framework/error.hpp"
#include "framework/uri_scheme.hpp"
#include "framework/window.hpp"

namespace asio {
class thread_pool;
}

namespace framework {

class CommandCall;

namespace detail {
struct AppState;
}

// The running application. Cheap to copy; usable from any thread.
class ShellHandle {
public:
    explicit ShellHandle(std::shared_ptr<detail::AppState> state) : state_(std::move(state)) {}

    std::optional<ShellWindow> get_window(std::string_view label) const;
    // Builds a window; from another thread the build is handed to the UI thread and awaited.
    std::expected<ShellWindow, Error> build_window(WindowSpec spec) const;

    // Managed state, found by type. When a value of that type is already managed, that one
    // stays and the new one is dropped (false).
    template <class T>
    bool manage(T value) const {
        return manage_any(typeid(T), std::make_shared<T>(std::move(value)));
    }
    // The managed value of type T, or nullptr.
    template <class T>
    std::shared_ptr<T> state() const {
        return std::static_pointer_cast<T>(state_any(typeid(T)));
    }

    // Delivers an event to the listeners of every webview. Fails when the event cannot be
    // handed to the UI thread (the event loop is gone).
    std::expected<void, Error> emit(std::string_view event, const nlohmann::json& payload) const;
    // The same with a payload whose keys keep their order.
    std::expected<void, Error> emit(std::string_view event,
                                    const nlohmann::ordered_json& payload) const;
    // Delivers an event to the listeners of the windows with this label.
    std::expected<void, Error> emit_to(std::string_view label, std::string_view event,
                                       const nlohmann::json& payload) const;
    // Asks the application to exit with `code`; from any thread. Fails when the request
    // cannot be delivered because the event loop is gone.
    std::expected<void, Error> exit(int code) const;
    // The framework's clean-up before exit, then the end of the process with `code`, at once.
    // For when the event loop that exit() would ask is gone.
    [[noreturn]] void exit_process(int code) const;

    const AppContext& context() const;
    // The async runtime (task commands) and the blocking pool (blocking work of tasks).
    asio::thread_pool& async_runtime() const;
    asio::thread_pool& blocking_pool() const;

    bool on_ui_thread() const;

private:
    bool manage_any(std::type_index type, std::shared_ptr<void> value) const;
    std::shared_ptr<void> state_any(std::type_index type) const;

    std::shared_ptr<detail::AppState> state_;
};

// Returns true when it handled (or will answer) the call; false leaves the call untouched
// and the framework answers with its not-found error.
using CommandHandler = std::function<bool(CommandCall&)>;
using SetupStep = std::function<std::expected<void, Error>(const ShellHandle&)>;

class App {
public:
    // Runs the event loop on the calling (main) thread until the application exits; gives
    // the exit code, or the error when the application cannot start (no display). A failed
    // setup step is fatal: it ends the process with its message.
    // Defined by the backend that owns the event loop (framework/gtk/src/gtk_backend.cpp):
    // the core has no loop of its own, so a program links exactly one backend.
    std::expected<int, Error> run();

    explicit App(std::shared_ptr<detail::AppState> state) : state_(std::move(state)) {}

private:
    std::shared_ptr<detail::AppState> state_;
};

class AppBuilder {
public:
    AppBuilder& context(AppContext context);
    AppBuilder& invoke_handler(CommandHandler handler);
    AppBuilder& setup(SetupStep step);
    // Trusts one extra certificate (PEM) for the given hosts in every webview. Only the test
    // build calls this.
    AppBuilder& trust_certificate(std::string pem, std::vector<std::string> hosts);
    // Registers one more custom scheme (secure, CORS-enabled) answered by `handler` on the UI
    // thread. The framework's own scheme names and the web's standard schemes are refused at
    // build().
    AppBuilder& uri_scheme(std::string name, SchemeHandler handler);
    std::expected<App, Error> build();
    // Builds the application and runs it: the exit code, or why it could not be built or run.
    std::expected<int, Error> run();

private:
    std::optional<AppContext> context_;
    CommandHandler handler_;
    SetupStep setup_;
    std::string extra_certificate_pem_;
    std::vector<std::string> extra_certificate_hosts_;
    std::vector<UriScheme> extra_schemes_;
};

// The framework's own version, as the app family's version query gives it.
inline constexpr std::string_view framework_version = "1.0.0";

}  // namespace framework
