// The application's shared state: the UI-thread hand-off, windows by label, managed state by
// type, the two pools, and the handle and builder that expose them.
#include "framework/detail/app_state.hpp"

#include <algorithm>
#include <asio/thread_pool.hpp>
#include <utility>

#include "framework/detail/core_commands.hpp"
#include "framework/schemes.hpp"
#include "platform/process.hpp"

namespace framework {

namespace detail {

namespace {

std::size_t async_runtime_threads() {
    return std::max<std::size_t>(2, std::thread::hardware_concurrency());
}

// Blocking work (locks, stores, HTTP) mostly waits, so this pool is wider than the cores.
constexpr std::size_t blocking_pool_threads = 16;

// Keeps a retired pool, stopped and joined, until the process ends.
void park(std::shared_ptr<asio::thread_pool> pool) {
    static std::mutex mutex;
    // Never destroyed, so that nothing frees a parked pool at exit either.
    static auto* parked = new std::vector<std::shared_ptr<asio::thread_pool>>();
    std::lock_guard lock(mutex);
    parked->push_back(std::move(pool));
}

// A pool must not be joined from one of its own threads; when the last handle goes away on such
// a thread, a helper thread joins the pool once this thread has left it. That pool is then kept,
// not freed: the last handle may have arrived in work that a thread holding no handle posted,
// and that thread may still be inside the post (asio signals the pool's condition variable
// after unlocking its queue), with nothing to tell when it has left.
void retire_pool(std::unique_ptr<asio::thread_pool>& pool) {
    if (!pool) {
        return;
    }
    pool->stop();
    if (pool->get_executor().running_in_this_thread()) {
        std::thread([retired = std::shared_ptr<asio::thread_pool>(std::move(pool))]() mutable {
            retired->join();
            park(std::move(retired));
        }).detach();
        return;
    }
    pool->join();
    pool.reset();
}

}  // namespace

void ListenerRegistry::add(std::string origin, std::uint64_t id, std::string event) {
    std::lock_guard lock(mutex_);
    listeners_[{std::move(origin), id}] = std::move(event);
}

void ListenerRegistry::remove(const std::string& origin, std::uint64_t id) {
    std::lock_guard lock(mutex_);
    listeners_.erase({origin, id});
}

bool ListenerRegistry::has(std::string_view origin, std::string_view event) const {
    std::lock_guard lock(mutex_);
    return std::ranges::any_of(listeners_, [origin, event](const auto& entry) {
        return entry.first.first == origin && entry.second == event;
    });
}

void ListenerRegistry::clear() {
    std::lock_guard lock(mutex_);
    listeners_.clear();
}

void WindowState::add_event_handler(std::function<void(const WindowEvent&)> handler) {
    std::lock_guard lock(mutex_);
    if (open.load()) {
        event_handlers_.push_back(std::move(handler));
    }
}

void WindowState::add_navigation_handler(std::function<bool(const NavigationFailure&)> handler) {
    std::lock_guard lock(mutex_);
    if (open.load()) {
        navigation_handlers_.push_back(std::move(handler));
    }
}

void WindowState::dispatch_event(const WindowEvent& event) {
    std::vector<std::function<void(const WindowEvent&)>> handlers;
    {
        std::lock_guard lock(mutex_);
        handlers = event_handlers_;
    }
    for (const auto& handler : handlers) {
        handler(event);
    }
}

bool WindowState::dispatch_navigation_failure(const NavigationFailure& failure) {
    std::vector<std::function<bool(const NavigationFailure&)>> handlers;
    {
        std::lock_guard lock(mutex_);
        handlers = navigation_handlers_;
    }
    bool suppress = false;
    for (const auto& handler : handlers) {
        suppress = handler(failure) || suppress;
    }
    return suppress;
}

void WindowState::mark_closed() {
    std::vector<std::function<void(const WindowEvent&)>> events;
    std::vector<std::function<bool(const NavigationFailure&)>> navigations;
    {
        std::lock_guard lock(mutex_);
        open.store(false);
        events.swap(event_handlers_);
        navigations.swap(navigation_handlers_);
    }
    listeners.clear();
    // The handlers are destroyed here, outside the lock: they may hold this window's handle.
}

AppState::AppState() = default;

AppState::~AppState() {
    retire_pool(async_runtime_);
    retire_pool(blocking_pool_);
}

bool AppState::on_ui_thread() const {
    return ui_thread_.load() == std::this_thread::get_id();
}

void AppState::attach_backend(std::shared_ptr<UiBackend> backend) {
    std::lock_guard lock(ui_mutex_);
    backend_ = std::move(backend);
    ui_thread_.store(std::this_thread::get_id());
}

void AppState::detach_backend() {
    std::lock_guard lock(ui_mutex_);
    backend_.reset();
}

std::shared_ptr<UiBackend> AppState::backend() const {
    std::lock_guard lock(ui_mutex_);
    return backend_;
}

bool AppState::post(std::function<void()> work) {
    std::lock_guard lock(ui_mutex_);
    if (!backend_) {
        return false;
    }
    backend_->post(std::move(work));
    return true;
}

bool AppState::request_exit(int code) {
    if (exit_requested_.exchange(true)) {
        return backend() != nullptr;
    }
    exit_code_.store(code);
    auto quit = [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            if (auto backend = self->backend()) {
                backend->quit();
            }
        }
    };
    if (on_ui_thread()) {
        quit();
        return true;
    }
    return post(std::move(quit));
}

std::shared_ptr<WindowState> AppState::find_window(std::string_view label) const {
    std::lock_guard lock(windows_mutex_);
    const auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<WindowState>> AppState::windows() const {
    std::lock_guard lock(windows_mutex_);
    std::vector<std::shared_ptr<WindowState>> out;
    out.reserve(windows_.size());
    for (const auto& [label, window] : windows_) {
        out.push_back(window);
    }
    return out;
}

bool AppState::add_window(const std::shared_ptr<WindowState>& window) {
    std::lock_guard lock(windows_mutex_);
    return windows_.emplace(window->label, window).second;
}

std::size_t AppState::remove_window(const std::string& label) {
    std::lock_guard lock(windows_mutex_);
    windows_.erase(label);
    return windows_.size();
}

bool AppState::manage(std::type_index type, std::shared_ptr<void> value) {
    std::lock_guard lock(managed_mutex_);
    return managed_.emplace(type, std::move(value)).second;
}

std::shared_ptr<void> AppState::managed(std::type_index type) const {
    std::lock_guard lock(managed_mutex_);
    const auto it = managed_.find(type);
    return it == managed_.end() ? nullptr : it->second;
}

asio::thread_pool& AppState::async_runtime() {
    std::lock_guard lock(pools_mutex_);
    if (!async_runtime_) {
        async_runtime_ = std::make_unique<asio::thread_pool>(async_runtime_threads());
    }
    return *async_runtime_;
}

asio::thread_pool& AppState::blocking_pool() {
    std::lock_guard lock(pools_mutex_);
    if (!blocking_pool_) {
        blocking_pool_ = std::make_unique<asio::thread_pool>(blocking_pool_threads);
    }
    return *blocking_pool_;
}

Error window_closed_error(std::string_view label) {
    return Error{"window `" + std::string(label) + "` is closed"};
}

Error loop_ended_error() {
    return Error{"the event loop is not running"};
}

}  // namespace detail

std::string embedded_page_url(std::string_view path) {
    std::string url(asset_origin);
    if (!path.starts_with('/')) {
        url += '/';
    }
    url += path;
    return url;
}

std::optional<ShellWindow> ShellHandle::get_window(std::string_view label) const {
    auto window = state_->find_window(label);
    if (!window || !window->open.load()) {
        return std::nullopt;
    }
    return ShellWindow(std::move(window));
}

std::expected<ShellWindow, Error> ShellHandle::build_window(WindowSpec spec) const {
    if (!is_valid_window_size(spec.inner_size)) {
        return std::unexpected(Error{"window `" + spec.label + "`: invalid inner size"});
    }
    auto built = state_->query<std::shared_ptr<detail::WindowState>>(
        [state = state_, spec = std::move(spec)]() mutable
        -> std::expected<std::shared_ptr<detail::WindowState>, Error> {
            auto backend = state->backend();
            if (!backend) {
                return std::unexpected(detail::loop_ended_error());
            }
            return backend->build_window(std::move(spec));
        });
    if (!built) {
        return std::unexpected(std::move(built.error()));
    }
    return ShellWindow(std::move(*built));
}

bool ShellHandle::manage_any(std::type_index type, std::shared_ptr<void> value) const {
    return state_->manage(type, std::move(value));
}

std::shared_ptr<void> ShellHandle::state_any(std::type_index type) const {
    return state_->managed(type);
}

namespace {

// Whether the document that `window` shows now registered a listener for `event`; UI thread.
bool shows_listener_of(detail::WindowState& window, std::string_view event) {
    const auto url = window.native->current_url();
    const auto origin = url ? detail::document_origin(*url) : std::nullopt;
    return origin && window.listeners.has(*origin, event);
}

// Evaluates the delivery script in every open window that `wanted` picks and whose current
// document listens for the event; on the UI thread.
std::expected<void, Error> deliver(const std::shared_ptr<detail::AppState>& state,
                                   std::string event, std::string script,
                                   std::function<bool(const detail::WindowState&)> wanted) {
    auto work = [state, event = std::move(event), script = std::move(script),
                 wanted = std::move(wanted)] {
        for (const auto& window : state->windows()) {
            if (window->open.load() && window->native && wanted(*window) &&
                shows_listener_of(*window, event)) {
                window->native->evaluate_script(script);
            }
        }
    };
    if (state->on_ui_thread()) {
        work();
        return {};
    }
    if (!state->post(std::move(work))) {
        return std::unexpected(detail::loop_ended_error());
    }
    return {};
}

bool every_window(const detail::WindowState&) {
    return true;
}

}  // namespace

std::expected<void, Error> ShellHandle::emit(std::string_view event,
                                             const nlohmann::json& payload) const {
    return deliver(state_, std::string(event), detail::event_delivery_script(event, payload),
                   every_window);
}

std::expected<void, Error> ShellHandle::emit(std::string_view event,
                                             const nlohmann::ordered_json& payload) const {
    return deliver(state_, std::string(event), detail::event_delivery_script(event, payload),
                   every_window);
}

std::expected<void, Error> ShellHandle::emit_to(std::string_view label, std::string_view event,
                                                const nlohmann::json& payload) const {
    return deliver(state_, std::string(event), detail::event_delivery_script(event, payload),
                   [label = std::string(label)](const detail::WindowState& window) {
                       return window.label == label;
                   });
}

std::expected<void, Error> ShellHandle::exit(int code) const {
    if (!state_->request_exit(code)) {
        return std::unexpected(detail::loop_ended_error());
    }
    return {};
}

// Called through a handle, like exit().
// NOLINTNEXTLINE(readability-convert-member-functions-to-static)
void ShellHandle::exit_process(int code) const {
    // Nothing of the event loop is left to close; what the process wrote still goes out.
    solvane::platform::end_process(code);
}

const AppContext& ShellHandle::context() const {
    return state_->context;
}

asio::thread_pool& ShellHandle::async_runtime() const {
    return state_->async_runtime();
}

asio::thread_pool& ShellHandle::blocking_pool() const {
    return state_->blocking_pool();
}

bool ShellHandle::on_ui_thread() const {
    return state_->on_ui_thread();
}

AppBuilder& AppBuilder::context(AppContext context) {
    context_ = std::move(context);
    return *this;
}

AppBuilder& AppBuilder::invoke_handler(CommandHandler handler) {
    handler_ = std::move(handler);
    return *this;
}

AppBuilder& AppBuilder::setup(SetupStep step) {
    setup_ = std::move(step);
    return *this;
}

AppBuilder& AppBuilder::trust_certificate(std::string pem, std::vector<std::string> hosts) {
    extra_certificate_pem_ = std::move(pem);
    extra_certificate_hosts_ = std::move(hosts);
    return *this;
}

AppBuilder& AppBuilder::uri_scheme(std::string name, SchemeHandler handler) {
    extra_schemes_.push_back({std::move(name), std::move(handler)});
    return *this;
}

namespace {

// The identifier names the browsing-data folder, so it must be one plain path segment.
bool valid_identifier(std::string_view identifier) {
    return !identifier.empty() && identifier != "." && identifier != ".." &&
           identifier.find('/') == std::string_view::npos &&
           identifier.find('\0') == std::string_view::npos;
}

bool valid_scheme_name(std::string_view name) {
    constexpr std::string_view reserved[] = {"http", "https", "file",       "data",
                                             "blob", "about", "javascript", "ws",
                                             "wss",  "ftp",   asset_scheme, ipc_scheme};
    if (name.empty() || name.front() < 'a' || name.front() > 'z') {
        return false;
    }
    const bool plain = std::ranges::all_of(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
    return plain && std::ranges::find(reserved, name) == std::end(reserved);
}

}  // namespace

std::expected<App, Error> AppBuilder::build() {
    if (!context_) {
        return std::unexpected(Error{"no application context was given"});
    }
    if (!valid_identifier(context_->config.identifier)) {
        return std::unexpected(Error{"the application identifier `" + context_->config.identifier +
                                     "` cannot name a data folder"});
    }
    for (const UriScheme& scheme : extra_schemes_) {
        if (!valid_scheme_name(scheme.name) || !scheme.handler) {
            return std::unexpected(
                Error{"the URI scheme `" + scheme.name + "` cannot be registered"});
        }
    }
    auto state = std::make_shared<detail::AppState>();
    state->context = std::move(*context_);
    context_.reset();
    state->handler = std::move(handler_);
    state->setup = std::move(setup_);
    state->extra_certificate_pem = std::move(extra_certificate_pem_);
    state->extra_certificate_hosts = std::move(extra_certificate_hosts_);
    state->extra_schemes = std::move(extra_schemes_);
    return App(std::move(state));
}

}  // namespace framework
