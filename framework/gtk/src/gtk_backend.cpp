// The event loop, the web context shared by every webview, and App::run.
#include "gtk_backend.hpp"

#include <cstdlib>
#include <string>
#include <utility>

#include "framework/app.hpp"
#include "platform/process.hpp"
#include "platform/user_folders.hpp"

namespace framework::gtk {

namespace {

using PostedWork = UserData<std::function<void()>>;

gboolean run_posted_once(gpointer data) {
    PostedWork::of(data)();
    return G_SOURCE_REMOVE;
}

// The default icon of every window that sets none: the context's RGBA pixels.
void set_default_icon(const std::optional<WindowIcon>& icon) {
    if (!icon || icon->width == 0 || icon->height == 0 ||
        icon->rgba.size() != std::size_t{icon->width} * icon->height * 4) {
        return;
    }
    // The pixels are compiled-in data that outlive the process's windows: no copy is needed.
    const BytesPtr bytes(g_bytes_new_static(icon->rgba.data(), icon->rgba.size()));
    const ObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(
        bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon->width),
        static_cast<int>(icon->height), static_cast<int>(icon->width * 4)));
    gtk_window_set_default_icon(pixbuf.get());
}

}  // namespace

std::shared_ptr<GtkBackend> backend_of(const detail::AppState& app) {
    return std::static_pointer_cast<GtkBackend>(app.backend());
}

GtkBackend::GtkBackend(const std::shared_ptr<detail::AppState>& app)
    : app_(app), loop_(g_main_loop_new(nullptr, FALSE)) {}

std::expected<std::shared_ptr<GtkBackend>, Error> GtkBackend::create(
    const std::shared_ptr<detail::AppState>& app) {
    std::shared_ptr<GtkBackend> backend(new GtkBackend(app));
    if (auto ready = backend->set_up_context(); !ready) {
        return std::unexpected(std::move(ready.error()));
    }
    set_default_icon(app->context.default_window_icon);
    return backend;
}

std::expected<void, Error> GtkBackend::set_up_context() {
    auto app = app_.lock();
    const std::string& identifier = app->context.config.identifier;
    // Browsing data per application: cookies, storage and cache under the user's folders.
    auto user_data = solvane::platform::user_folder(solvane::platform::UserFolder::data);
    auto user_cache = solvane::platform::user_folder(solvane::platform::UserFolder::cache);
    if (!user_data || !user_cache) {
        return std::unexpected(Error{"no folder for the browsing data: " +
                                     (user_data ? user_cache.error() : user_data.error()).text()});
    }
    const std::string data_dir = (*user_data / identifier).string();
    const std::string cache_dir = (*user_cache / identifier).string();
    const ObjectPtr<WebKitWebsiteDataManager> data(
        webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                        "base-cache-directory", cache_dir.c_str(), nullptr));
    context_.reset(webkit_web_context_new_with_website_data_manager(data.get()));

    // Without persistent storage the cookie jar lives in memory and every sign-in ends with the
    // process.
    const std::string cookie_file = data_dir + "/cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage(
        webkit_web_context_get_cookie_manager(context_.get()), cookie_file.c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

    if (!app->extra_certificate_pem.empty()) {
        ErrorPtr error;
        const ObjectPtr<GTlsCertificate> certificate(g_tls_certificate_new_from_pem(
            app->extra_certificate_pem.c_str(), -1, out_param(error)));
        if (!certificate) {
            std::string message = "the extra certificate cannot be read: ";
            message += error ? error->message : "unknown error";
            return std::unexpected(Error{std::move(message)});
        }
        for (const std::string& host : app->extra_certificate_hosts) {
            webkit_web_context_allow_tls_certificate_for_host(context_.get(), certificate.get(),
                                                              host.c_str());
        }
    }

    register_schemes(context_.get(), app);
    return {};
}

void GtkBackend::post(std::function<void()> work) {
    // The UI thread holds the default context for the whole run, so from any other thread this
    // always queues an idle source rather than running the work in place.
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_posted_once,
                               PostedWork::give(std::move(work)), PostedWork::release);
}

void GtkBackend::quit() {
    quit_requested_ = true;
    if (g_main_loop_is_running(loop_.get())) {
        g_main_loop_quit(loop_.get());
    }
}

void GtkBackend::run_loop() {
    if (!quit_requested_) {
        g_main_loop_run(loop_.get());
    }
}

std::expected<std::shared_ptr<detail::WindowState>, Error> GtkBackend::build_window(
    WindowSpec spec) {
    auto app = app_.lock();
    if (!app) {
        return std::unexpected(detail::loop_ended_error());
    }
    if (spec.label.empty()) {
        return std::unexpected(Error{"a window needs a label"});
    }
    if (app->find_window(spec.label)) {
        return std::unexpected(Error{"a window labelled `" + spec.label + "` already exists"});
    }
    auto state = std::make_shared<detail::WindowState>(spec.label, app);
    auto native = create_native_window(*this, state, spec);
    if (!native) {
        return std::unexpected(std::move(native.error()));
    }
    state->native = std::move(*native);
    app->add_window(state);
    return state;
}

std::shared_ptr<detail::WindowState> GtkBackend::window_for(WebKitWebView* webview) const {
    const auto it = webviews_.find(webview);
    return it == webviews_.end() ? nullptr : it->second.lock();
}

void GtkBackend::remember_webview(WebKitWebView* webview,
                                  const std::shared_ptr<detail::WindowState>& state) {
    webviews_[webview] = state;
}

void GtkBackend::forget_window(WebKitWebView* webview, const std::string& label) {
    webviews_.erase(webview);
    auto app = app_.lock();
    if (app && app->remove_window(label) == 0) {
        // The last window has closed: the application ends.
        quit();
    }
}

void GtkBackend::destroy_all_windows() {
    auto app = app_.lock();
    if (!app) {
        return;
    }
    for (const auto& window : app->windows()) {
        if (window->native) {
            window->native->destroy();
        }
    }
}

}  // namespace framework::gtk

namespace framework {

std::expected<int, Error> App::run() {
    const std::shared_ptr<detail::AppState> state = state_;
    if (state->backend()) {
        return std::unexpected(Error{"the application is already running"});
    }
    if (gtk_init_check(nullptr, nullptr) == FALSE) {
        return std::unexpected(Error{"cannot open the display"});
    }
    GMainContext* main_context = g_main_context_default();
    g_main_context_acquire(main_context);

    auto backend = gtk::GtkBackend::create(state);
    if (!backend) {
        g_main_context_release(main_context);
        return std::unexpected(std::move(backend.error()));
    }
    state->attach_backend(*backend);

    // The setup step runs before the loop delivers anything: no window exists yet, and no
    // command can arrive before it returns.
    if (state->setup) {
        if (auto ready = state->setup(ShellHandle(state)); !ready) {
            solvane::platform::end_process_with_message(
                "the application's setup failed: " + ready.error().message, EXIT_FAILURE);
        }
    }
    (*backend)->run_loop();

    // From here on nothing more is handed over; windows still open are closed, and work that
    // was queued before gets its turn so that pending replies are finished.
    state->detach_backend();
    (*backend)->destroy_all_windows();
    for (int turn = 0; turn < 1000 && g_main_context_pending(main_context) != FALSE; ++turn) {
        g_main_context_iteration(main_context, FALSE);
    }
    g_main_context_release(main_context);
    return state->exit_code();
}

std::expected<int, Error> AppBuilder::run() {
    auto app = build();
    if (!app) {
        return std::unexpected(std::move(app.error()));
    }
    return app->run();
}

}  // namespace framework
