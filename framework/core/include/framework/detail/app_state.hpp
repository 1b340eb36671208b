#pragma once
// The framework's shared state behind ShellHandle and ShellWindow, and the two interfaces a
// platform backend implements. Nothing here names a toolkit: the backend (framework/gtk)
// supplies the event loop and the native windows.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "framework/app.hpp"
#include "framework/app_context.hpp"
#include "framework/command.hpp"
#include "framework/detail/window_queries.hpp"
#include "framework/error.hpp"
#include "framework/uri_scheme.hpp"
#include "framework/window.hpp"

namespace framework::detail {

struct AppState;

// One native window with its webview. Every member runs on the UI thread only.
class NativeWindow {
public:
    virtual ~NativeWindow() = default;
    virtual std::expected<void, Error> apply(const WindowOp& op) = 0;
    virtual std::expected<std::string, Error> current_url() = 0;
    virtual void navigate(const std::string& url) = 0;
    virtual void load_alternate_html(const std::string& html, const std::string& base_uri) = 0;
    virtual void clear_browsing_data(std::function<void()> done) = 0;
    // Runs a script in the webview's top frame; the result is dropped.
    virtual void evaluate_script(const std::string& script) = 0;

    // The typed queries behind the window and webview families' commands.
    virtual std::string title() = 0;
    virtual PhysicalSize size(WindowArea area) = 0;
    virtual PhysicalPosition position(WindowArea area) = 0;
    virtual PhysicalPosition cursor_position() = 0;
    virtual bool has(WindowFlag flag) = 0;
    virtual int scale_factor() = 0;
    virtual Theme theme() = 0;
    virtual std::optional<MonitorInfo> monitor(WhichMonitor which) = 0;
    // The monitor that holds the point, given in physical pixels.
    virtual std::optional<MonitorInfo> monitor_at(double x, double y) = 0;
    virtual std::vector<MonitorInfo> monitors() = 0;
    // Maximizes a resizable window, or unmaximizes a maximized one.
    virtual void toggle_maximize() = 0;
    // Opens or closes the developer tools; an error when the build has them off.
    virtual std::expected<void, std::string> toggle_devtools() = 0;

    // Destroys the window at once, without asking the page or the handlers.
    virtual void destroy() = 0;
};

// The event loop side of the backend.
class UiBackend {
public:
    virtual ~UiBackend() = default;
    // Queues `work` on the UI thread; callable from any thread.
    virtual void post(std::function<void()> work) = 0;
    // Builds a window; UI thread only.
    virtual std::expected<std::shared_ptr<struct WindowState>, Error> build_window(
        WindowSpec spec) = 0;
    // Ends the event loop; UI thread only.
    virtual void quit() = 0;
};

// The page's event listeners of one webview, keyed by the registering frame's origin and the
// page's listener id. A listener of a document that has gone stays until its key is reused;
// delivering to it costs one script run that finds no handler.
class ListenerRegistry {
public:
    void add(std::string origin, std::uint64_t id, std::string event);
    void remove(const std::string& origin, std::uint64_t id);
    // Whether a frame of `origin` listens for `event`. An event is delivered to a document only
    // when its own origin registered for it, so that a page of another origin that the window
    // has moved on to never sees it.
    bool has(std::string_view origin, std::string_view event) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::uint64_t>, std::string> listeners_;
};

struct WindowState {
    WindowState(std::string window_label, std::weak_ptr<AppState> owner)
        : label(std::move(window_label)), app(std::move(owner)) {}

    const std::string label;
    const std::weak_ptr<AppState> app;
    std::atomic<bool> open{true};
    // UI thread only; reset when the native window is destroyed.
    std::unique_ptr<NativeWindow> native;
    ListenerRegistry listeners;

    void add_event_handler(std::function<void(const WindowEvent&)> handler);
    void add_navigation_handler(std::function<bool(const NavigationFailure&)> handler);
    // UI thread: runs the handlers.
    void dispatch_event(const WindowEvent& event);
    // True when a handler asks to suppress the built-in error page.
    bool dispatch_navigation_failure(const NavigationFailure& failure);
    // UI thread: the window is gone. Drops the handlers, which may hold handles on it.
    void mark_closed();

private:
    std::mutex mutex_;
    std::vector<std::function<void(const WindowEvent&)>> event_handlers_;
    std::vector<std::function<bool(const NavigationFailure&)>> navigation_handlers_;
};

struct AppState : std::enable_shared_from_this<AppState> {
    AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;
    ~AppState();

    AppContext context;
    CommandHandler handler;
    SetupStep setup;
    std::string extra_certificate_pem;
    std::vector<std::string> extra_certificate_hosts;
    std::vector<UriScheme> extra_schemes;

    // --- The UI thread and the hand-off to it.
    bool on_ui_thread() const;
    // Called by the backend on the UI thread when the loop starts and when it has ended.
    void attach_backend(std::shared_ptr<UiBackend> backend);
    void detach_backend();
    std::shared_ptr<UiBackend> backend() const;
    // Queues work on the UI thread; false when the event loop is not (or no longer) there.
    bool post(std::function<void()> work);
    // Runs `work` on the UI thread and waits for its answer; directly when already there.
    template <class T>
    std::expected<T, Error> query(std::function<std::expected<T, Error>()> work);

    // --- Exit.
    // Asks the loop to end with `code`; from any thread. False when the request cannot reach
    // the event loop.
    bool request_exit(int code);
    int exit_code() const { return exit_code_.load(); }

    // --- Windows by label.
    std::shared_ptr<WindowState> find_window(std::string_view label) const;
    std::vector<std::shared_ptr<WindowState>> windows() const;
    // False when a window of that label is already registered.
    bool add_window(const std::shared_ptr<WindowState>& window);
    // Gives the number of windows left.
    std::size_t remove_window(const std::string& label);

    // --- Managed state by type: the first value of a type stays.
    bool manage(std::type_index type, std::shared_ptr<void> value);
    std::shared_ptr<void> managed(std::type_index type) const;

    // --- Pools, created on first use.
    asio::thread_pool& async_runtime();
    asio::thread_pool& blocking_pool();

private:
    std::atomic<std::thread::id> ui_thread_;
    mutable std::mutex ui_mutex_;
    std::shared_ptr<UiBackend> backend_;
    std::atomic<bool> exit_requested_{false};
    std::atomic<int> exit_code_{0};

    mutable std::mutex windows_mutex_;
    std::map<std::string, std::shared_ptr<WindowState>, std::less<>> windows_;

    mutable std::mutex managed_mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> managed_;

    std::mutex pools_mutex_;
    std::unique_ptr<asio::thread_pool> async_runtime_;
    std::unique_ptr<asio::thread_pool> blocking_pool_;
};

// The error of an operation on a window that has closed.
Error window_closed_error(std::string_view label);
// The error of a hand-off after the event loop has ended.
Error loop_ended_error();

template <class T>
std::expected<T, Error> AppState::query(std::function<std::expected<T, Error>()> work) {
    if (on_ui_thread()) {
        return work();
    }
    struct Pending {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<std::expected<T, Error>> result;
    };
    auto pending = std::make_shared<Pending>();
    const bool handed_over = post([pending, work = std::move(work)] {
        auto result = work();
        std::lock_guard lock(pending->mutex);
        pending->result.emplace(std::move(result));
        pending->done.notify_all();
    });
    if (!handed_over) {
        return std::unexpected(loop_ended_error());
    }
    std::unique_lock lock(pending->mutex);
    // Wakes now and then so that a loop that ends without running the work does not leave the
    // caller waiting for good.
    while (!pending->result) {
        if (!pending->done.wait_for(lock, std::chrono::milliseconds(100),
                                    [&] { return pending->result.has_value(); }) &&
            backend() == nullptr) {
            return std::unexpected(loop_ended_error());
        }
    }
    return std::move(*pending->result);
}

}  // namespace framework::detail
