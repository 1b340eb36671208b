// One top-level GTK window holding one WebKit webview: built from a WindowSpec, operated on
// the UI thread, reporting focus, destruction and failed loads to the window's handlers.
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "framework/acl.hpp"
#include "framework/schemes.hpp"
#include "gtk_backend.hpp"

namespace framework::gtk {

namespace {

using json = nlohmann::json;

class GtkNativeWindow final : public detail::NativeWindow {
public:
    GtkNativeWindow(const std::shared_ptr<GtkBackend>& backend,
                    const std::shared_ptr<detail::WindowState>& state, GtkWidget* window,
                    WebKitWebView* webview)
        : backend_(backend),
          state_(state),
          label_(state->label),
          window_(window),
          webview_(webview) {}

    ~GtkNativeWindow() override { destroy(); }

    GtkNativeWindow(const GtkNativeWindow&) = delete;
    GtkNativeWindow& operator=(const GtkNativeWindow&) = delete;

    void connect_signals();

    std::expected<void, Error> apply(const WindowOp& op) override;
    std::expected<std::string, Error> current_url() override;
    void navigate(const std::string& url) override;
    void load_alternate_html(const std::string& html, const std::string& base_uri) override;
    void clear_browsing_data(std::function<void()> done) override;
    void evaluate_script(const std::string& script) override;
    CommandReply query(std::string_view family, std::string_view command,
                       const nlohmann::json& args) override;
    void destroy() override;

private:
    GtkWindow* gtk_window() const { return GTK_WINDOW(window_); }
    int scale() const { return gtk_widget_get_scale_factor(window_); }
    void center();
    CommandReply window_query(std::string_view command, const json& args);
    CommandReply webview_query(std::string_view command);
    json monitor_json(GdkMonitor* monitor) const;

    static void on_destroy(GtkWidget* widget, gpointer self);
    static gboolean on_focus_in(GtkWidget* widget, GdkEventFocus* event, gpointer self);
    static gboolean on_focus_out(GtkWidget* widget, GdkEventFocus* event, gpointer self);
    static gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
    static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
    static void on_load_changed(WebKitWebView* webview, WebKitLoadEvent event, gpointer self);
    static gboolean on_load_failed(WebKitWebView* webview, WebKitLoadEvent event,
                                   gchar* failing_uri, GError* error, gpointer self);
    static gboolean on_tls_errors(WebKitWebView* webview, gchar* failing_uri,
                                  GTlsCertificate* certificate, GTlsCertificateFlags errors,
                                  gpointer self);

    std::weak_ptr<GtkBackend> backend_;
    std::weak_ptr<detail::WindowState> state_;
    std::string label_;
    GtkWidget* window_;
    WebKitWebView* webview_;
    GdkWindowState window_state_ = static_cast<GdkWindowState>(0);
    std::optional<GTlsCertificateFlags> tls_errors_;
    // A resize that the window manager has not confirmed yet, for centring right after it.
    std::optional<std::pair<int, int>> pending_size_;
    // A centring made before that resize was confirmed: the frame it measured may still have
    // been the one of the maximized or fullscreen state, so it is made again once confirmed.
    bool center_when_resized_ = false;
};

GtkNativeWindow* self_of(gpointer self) {
    return static_cast<GtkNativeWindow*>(self);
}

template <class Handler>
void connect(gpointer instance, const char* signal, Handler handler, gpointer self) {
    g_signal_connect(instance, signal, reinterpret_cast<GCallback>(handler), self);
}

void GtkNativeWindow::connect_signals() {
    connect(window_, "destroy", on_destroy, this);
    connect(window_, "focus-in-event", on_focus_in, this);
    connect(window_, "focus-out-event", on_focus_out, this);
    connect(window_, "window-state-event", on_window_state, this);
    connect(window_, "configure-event", on_configure, this);
    connect(webview_, "load-changed", on_load_changed, this);
    connect(webview_, "load-failed", on_load_failed, this);
    connect(webview_, "load-failed-with-tls-errors", on_tls_errors, this);
}

void GtkNativeWindow::destroy() {
    if (window_ != nullptr) {
        gtk_widget_destroy(window_);  // runs on_destroy, which lets go of the widgets
    }
}

void GtkNativeWindow::on_destroy(GtkWidget*, gpointer self) {
    GtkNativeWindow& native = *self_of(self);
    g_signal_handlers_disconnect_by_data(native.window_, self);
    g_signal_handlers_disconnect_by_data(native.webview_, self);
    WebKitWebView* webview = native.webview_;
    native.window_ = nullptr;
    native.webview_ = nullptr;
    const std::string label = native.label_;
    auto backend = native.backend_.lock();
    auto state = native.state_.lock();
    if (!state) {
        return;
    }
    state->dispatch_event(WindowEvent{WindowEvent::Kind::destroyed});
    state->mark_closed();
    // This object belongs to the window state and is freed when this handler returns; nothing
    // below touches it.
    const std::unique_ptr<detail::NativeWindow> doomed = std::move(state->native);
    if (backend) {
        backend->forget_window(webview, label);
    }
}

gboolean GtkNativeWindow::on_focus_in(GtkWidget*, GdkEventFocus*, gpointer self) {
    if (auto state = self_of(self)->state_.lock()) {
        state->dispatch_event(WindowEvent{WindowEvent::Kind::focused});
    }
    return FALSE;
}

gboolean GtkNativeWindow::on_focus_out(GtkWidget*, GdkEventFocus*, gpointer self) {
    if (auto state = self_of(self)->state_.lock()) {
        state->dispatch_event(WindowEvent{WindowEvent::Kind::unfocused});
    }
    return FALSE;
}

gboolean GtkNativeWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    self_of(self)->window_state_ = event->new_window_state;
    return FALSE;
}

gboolean GtkNativeWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
    GtkNativeWindow& native = *self_of(self);
    if (native.pending_size_ && native.pending_size_->first == event->width &&
        native.pending_size_->second == event->height) {
        native.pending_size_.reset();
        if (std::exchange(native.center_when_resized_, false)) {
            native.center();
        }
    }
    return FALSE;
}

void GtkNativeWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event == WEBKIT_LOAD_STARTED) {
        self_of(self)->tls_errors_.reset();
    }
}

gboolean GtkNativeWindow::on_tls_errors(WebKitWebView*, gchar*, GTlsCertificate*,
                                        GTlsCertificateFlags errors, gpointer self) {
    // Not handled here: the load then fails with a TLS error, which load-failed reports.
    self_of(self)->tls_errors_ = errors;
    return FALSE;
}

gboolean GtkNativeWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri,
                                         GError* error, gpointer self) {
    GtkNativeWindow& native = *self_of(self);
    auto state = native.state_.lock();
    if (!state) {
        return FALSE;
    }
    const NavigationFailure failure{
        .uri = failing_uri != nullptr ? failing_uri : "",
        .web_error_status = web_error_status(error, native.tls_errors_),
        .cancelled = is_cancellation(error),
    };
    native.tls_errors_.reset();
    return state->dispatch_navigation_failure(failure) ? TRUE : FALSE;
}

gboolean destroy_widget_later(gpointer widget) {
    gtk_widget_destroy(GTK_WIDGET(widget));
    g_object_unref(widget);
    return G_SOURCE_REMOVE;
}

int rounded(double value) {
    return static_cast<int>(std::lround(value));
}

std::expected<void, Error> GtkNativeWindow::apply(const WindowOp& op) {
    if (window_ == nullptr) {
        return std::unexpected(detail::window_closed_error(label_));
    }
    GtkWindow* window = gtk_window();
    return std::visit(
        [&](const auto& operation) -> std::expected<void, Error> {
            using Op = std::decay_t<decltype(operation)>;
            if constexpr (std::is_same_v<Op, op::Show>) {
                gtk_widget_show(window_);
            } else if constexpr (std::is_same_v<Op, op::SetFocus>) {
                gtk_window_present(window);
                gtk_widget_grab_focus(GTK_WIDGET(webview_));
            } else if constexpr (std::is_same_v<Op, op::Close>) {
                // The toolkit sends no delete event to a window that was never shown, so such a
                // window is destroyed from the event loop directly, as a close would end it.
                if (gtk_widget_get_realized(window_) != FALSE) {
                    gtk_window_close(window);
                } else {
                    g_idle_add(destroy_widget_later, g_object_ref(window_));
                }
            } else if constexpr (std::is_same_v<Op, op::SetSize>) {
                const LogicalSize size = operation.size;
                if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width < 1 ||
                    size.height < 1 || size.width > 100000 || size.height > 100000) {
                    return std::unexpected(Error{"window size out of range"});
                }
                pending_size_.emplace(rounded(size.width), rounded(size.height));
                gtk_window_resize(window, pending_size_->first, pending_size_->second);
            } else if constexpr (std::is_same_v<Op, op::Center>) {
                center();
                center_when_resized_ = pending_size_.has_value();
            } else if constexpr (std::is_same_v<Op, op::Maximize>) {
                gtk_window_maximize(window);
            } else if constexpr (std::is_same_v<Op, op::Unmaximize>) {
                gtk_window_unmaximize(window);
            } else if constexpr (std::is_same_v<Op, op::SetFullscreen>) {
                operation.on ? gtk_window_fullscreen(window) : gtk_window_unfullscreen(window);
            } else if constexpr (std::is_same_v<Op, op::SetDecorations>) {
                gtk_window_set_decorated(window, operation.on ? TRUE : FALSE);
            }
            return {};
        },
        op);
}

GdkMonitor* monitor_of(GtkWidget* widget) {
    GdkDisplay* display = gtk_widget_get_display(widget);
    GdkWindow* gdk_window = gtk_widget_get_window(widget);
    GdkMonitor* monitor = gdk_window != nullptr
                              ? gdk_display_get_monitor_at_window(display, gdk_window)
                              : gdk_display_get_primary_monitor(display);
    return monitor != nullptr ? monitor : gdk_display_get_monitor(display, 0);
}

void GtkNativeWindow::center() {
    int width = 0;
    int height = 0;
    gtk_window_get_size(gtk_window(), &width, &height);
    int frame_width = 0;
    int frame_height = 0;
    if (GdkWindow* gdk_window = gtk_widget_get_window(window_)) {
        GdkRectangle frame{};
        gdk_window_get_frame_extents(gdk_window, &frame);
        frame_width = std::max(0, frame.width - width);
        frame_height = std::max(0, frame.height - height);
    }
    if (pending_size_) {
        std::tie(width, height) = *pending_size_;
    }
    GdkMonitor* monitor = monitor_of(window_);
    if (monitor == nullptr) {
        return;
    }
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    gtk_window_move(gtk_window(), area.x + (area.width - width - frame_width) / 2,
                    area.y + (area.height - height - frame_height) / 2);
}

std::expected<std::string, Error> GtkNativeWindow::current_url() {
    if (webview_ == nullptr) {
        return std::unexpected(detail::window_closed_error(label_));
    }
    const char* uri = webkit_web_view_get_uri(webview_);
    if (uri == nullptr) {
        return std::unexpected(Error{"window `" + label_ + "` has no page"});
    }
    return std::string(uri);
}

void GtkNativeWindow::navigate(const std::string& url) {
    if (webview_ != nullptr) {
        webkit_web_view_load_uri(webview_, url.c_str());
    }
}

void GtkNativeWindow::load_alternate_html(const std::string& html, const std::string& base_uri) {
    if (webview_ != nullptr) {
        webkit_web_view_load_alternate_html(webview_, html.c_str(), base_uri.c_str(),
                                            base_uri.c_str());
    }
}

void cleared(GObject* manager, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::function<void()>> done(static_cast<std::function<void()>*>(data));
    GError* error = nullptr;
    webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, &error);
    g_clear_error(&error);
    if (*done) {
        (*done)();
    }
}

void GtkNativeWindow::clear_browsing_data(std::function<void()> done) {
    if (webview_ == nullptr) {
        return;
    }
    WebKitWebsiteDataManager* manager =
        webkit_web_context_get_website_data_manager(webkit_web_view_get_context(webview_));
    webkit_website_data_manager_clear(manager, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr, cleared,
                                      new std::function<void()>(std::move(done)));
}

void GtkNativeWindow::evaluate_script(const std::string& script) {
    if (webview_ != nullptr) {
        webkit_web_view_evaluate_javascript(webview_, script.c_str(),
                                            static_cast<gssize>(script.size()), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    }
}

json size_json(int width, int height, int scale) {
    return {{"width", width * scale}, {"height", height * scale}};
}

json position_json(int x, int y, int scale) {
    return {{"x", x * scale}, {"y", y * scale}};
}

json GtkNativeWindow::monitor_json(GdkMonitor* monitor) const {
    if (monitor == nullptr) {
        return nullptr;
    }
    const int factor = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle geometry{};
    GdkRectangle work{};
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work);
    const char* model = gdk_monitor_get_model(monitor);
    return {{"name", model != nullptr ? json(model) : json(nullptr)},
            {"size", size_json(geometry.width, geometry.height, factor)},
            {"position", position_json(geometry.x, geometry.y, factor)},
            {"workArea",
             {{"size", size_json(work.width, work.height, factor)},
              {"position", position_json(work.x, work.y, factor)}}},
            {"scaleFactor", factor}};
}

bool prefers_dark(GtkWidget* widget) {
    GtkSettings* settings = gtk_widget_get_settings(widget);
    gboolean dark = FALSE;
    gchar* theme = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", &theme,
                 nullptr);
    const bool dark_theme = theme != nullptr && g_str_has_suffix(theme, "-dark") != FALSE;
    g_free(theme);
    return dark != FALSE || dark_theme;
}

CommandReply unavailable(std::string_view family, std::string_view command) {
    return std::unexpected("command `plugin:" + std::string(family) + "|" + std::string(command) +
                           "` is not available on this platform");
}

CommandReply GtkNativeWindow::window_query(std::string_view command, const json& args) {
    GtkWindow* window = gtk_window();
    GdkWindow* gdk_window = gtk_widget_get_window(window_);
    GdkDisplay* display = gtk_widget_get_display(window_);
    const int factor = scale();
    if (command == "title") {
        const char* title = gtk_window_get_title(window);
        return json(title != nullptr ? title : "");
    }
    if (command == "inner_size") {
        return size_json(gtk_widget_get_allocated_width(GTK_WIDGET(webview_)),
                         gtk_widget_get_allocated_height(GTK_WIDGET(webview_)), factor);
    }
    if (command == "outer_size" || command == "outer_position") {
        GdkRectangle frame{};
        if (gdk_window != nullptr) {
            gdk_window_get_frame_extents(gdk_window, &frame);
        }
        return command == "outer_size" ? size_json(frame.width, frame.height, factor)
                                       : position_json(frame.x, frame.y, factor);
    }
    if (command == "inner_position") {
        int x = 0;
        int y = 0;
        if (gdk_window != nullptr) {
            gdk_window_get_origin(gdk_window, &x, &y);
        }
        return position_json(x, y, factor);
    }
    const auto has_state = [this](GdkWindowState flag) { return (window_state_ & flag) != 0; };
    if (command == "is_maximized") {
        return json(gtk_window_is_maximized(window) != FALSE);
    }
    if (command == "is_minimized") {
        return json(has_state(GDK_WINDOW_STATE_ICONIFIED));
    }
    if (command == "is_fullscreen") {
        return json(has_state(GDK_WINDOW_STATE_FULLSCREEN));
    }
    if (command == "is_always_on_top") {
        return json(has_state(GDK_WINDOW_STATE_ABOVE));
    }
    if (command == "is_decorated") {
        return json(gtk_window_get_decorated(window) != FALSE);
    }
    if (command == "is_focused") {
        return json(gtk_window_is_active(window) != FALSE);
    }
    if (command == "is_visible") {
        return json(gtk_widget_is_visible(window_) != FALSE);
    }
    if (command == "is_resizable" || command == "is_maximizable") {
        return json(gtk_window_get_resizable(window) != FALSE);
    }
    if (command == "is_minimizable") {
        return json(true);
    }
    if (command == "is_closable") {
        return json(gtk_window_get_deletable(window) != FALSE);
    }
    if (command == "is_enabled") {
        return json(gtk_widget_is_sensitive(window_) != FALSE);
    }
    if (command == "scale_factor") {
        return json(factor);
    }
    if (command == "theme") {
        return json(prefers_dark(window_) ? "dark" : "light");
    }
    if (command == "current_monitor") {
        return monitor_json(monitor_of(window_));
    }
    if (command == "primary_monitor") {
        GdkMonitor* primary = gdk_display_get_primary_monitor(display);
        return monitor_json(primary != nullptr ? primary : gdk_display_get_monitor(display, 0));
    }
    if (command == "available_monitors") {
        json monitors = json::array();
        for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
            monitors.push_back(monitor_json(gdk_display_get_monitor(display, i)));
        }
        return monitors;
    }
    if (command == "monitor_from_point") {
        const auto coordinate = [&args](const char* key) -> std::optional<double> {
            if (!args.is_object() || !args.contains(key) || !args[key].is_number()) {
                return std::nullopt;
            }
            return args[key].get<double>();
        };
        const auto x = coordinate("x");
        const auto y = coordinate("y");
        if (!x || !y) {
            return std::unexpected(argument_error("plugin:window|monitor_from_point",
                                                  !x ? "x" : "y", "expected a number"));
        }
        // The point is in physical pixels; GDK places monitors in logical ones.
        return monitor_json(
            gdk_display_get_monitor_at_point(display, rounded(*x / factor), rounded(*y / factor)));
    }
    if (command == "cursor_position") {
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
        int x = 0;
        int y = 0;
        if (pointer != nullptr) {
            gdk_device_get_position(pointer, nullptr, &x, &y);
        }
        return position_json(x, y, factor);
    }
    if (command == "internal_toggle_maximize") {
        if (gtk_window_get_resizable(window) != FALSE) {
            gtk_window_is_maximized(window) != FALSE ? gtk_window_unmaximize(window)
                                                     : gtk_window_maximize(window);
        }
        return nullptr;
    }
    if (command == "activity_name" || command == "scene_identifier") {
        return unavailable("window", command);
    }
    return std::unexpected(not_found_error("plugin:window|" + std::string(command)));
}

CommandReply GtkNativeWindow::webview_query(std::string_view command) {
    const int factor = scale();
    GtkWidget* webview = GTK_WIDGET(webview_);
    if (command == "webview_size") {
        return size_json(gtk_widget_get_allocated_width(webview),
                         gtk_widget_get_allocated_height(webview), factor);
    }
    if (command == "webview_position") {
        int x = 0;
        int y = 0;
        gtk_widget_translate_coordinates(webview, window_, 0, 0, &x, &y);
        return position_json(x, y, factor);
    }
    if (command == "internal_toggle_devtools") {
        WebKitSettings* settings = webkit_web_view_get_settings(webview_);
        if (webkit_settings_get_enable_developer_extras(settings) == FALSE) {
            return std::unexpected(std::string("the developer tools are off in this build"));
        }
        WebKitWebInspector* inspector = webkit_web_view_get_inspector(webview_);
        if (webkit_web_inspector_get_inspected_uri(inspector) != nullptr &&
            webkit_web_inspector_is_attached(inspector) != FALSE) {
            webkit_web_inspector_close(inspector);
        } else {
            webkit_web_inspector_show(inspector);
        }
        return nullptr;
    }
    return unavailable("webview", command);
}

CommandReply GtkNativeWindow::query(std::string_view family, std::string_view command,
                                    const nlohmann::json& args) {
    if (window_ == nullptr) {
        return std::unexpected(detail::window_closed_error(label_).message);
    }
    if (family == "window") {
        return window_query(command, args);
    }
    if (family == "webview") {
        return webview_query(command);
    }
    return std::unexpected(
        not_found_error("plugin:" + std::string(family) + "|" + std::string(command)));
}

WebKitUserContentManager* content_manager_for(const AppContext& context, const WindowSpec& spec) {
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    const auto add = [manager](const std::string& source, WebKitUserContentInjectedFrames frames) {
        WebKitUserScript* script = webkit_user_script_new(
            source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(manager, script);
        webkit_user_script_unref(script);
    };
    // The framework's page API goes into every frame, so that a frame's calls are possible at
    // all and are judged by that frame's own origin; the application's scripts go into the top
    // frame, after it.
    if (context.config.with_global_api && context.global_api_scripts) {
        for (const std::string& source : *context.global_api_scripts) {
            add(source, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
        }
    }
    for (const std::string& source : spec.init_scripts) {
        add(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
    }
    return manager;
}

std::string address_of(const WindowSpec& spec) {
    if (const auto* external = std::get_if<ExternalUrl>(&spec.address)) {
        return external->url;
    }
    return embedded_page_url(std::get<EmbeddedPage>(spec.address).path);
}

}  // namespace

std::expected<std::unique_ptr<detail::NativeWindow>, Error> create_native_window(
    GtkBackend& backend, const std::shared_ptr<detail::WindowState>& state,
    const WindowSpec& spec) {
    auto app = backend.app();
    if (!app) {
        return std::unexpected(detail::loop_ended_error());
    }
    const LogicalSize size = spec.inner_size;
    if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width < 1 ||
        size.height < 1) {
        return std::unexpected(Error{"window `" + spec.label + "`: invalid inner size"});
    }

    WebKitUserContentManager* scripts = content_manager_for(app->context, spec);
    auto* webview =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", backend.web_context(),
                                     "user-content-manager", scripts, nullptr));
    g_object_unref(scripts);
#ifndef NDEBUG
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(webview), TRUE);
#endif

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* gtk_window = GTK_WINDOW(window);
    gtk_window_set_title(gtk_window, spec.title.c_str());
    // The size the window takes when it is not maximized.
    gtk_window_set_default_size(gtk_window, rounded(size.width), rounded(size.height));
    if (spec.min_inner_size) {
        GdkGeometry hints{};
        hints.min_width = rounded(spec.min_inner_size->width);
        hints.min_height = rounded(spec.min_inner_size->height);
        gtk_window_set_geometry_hints(gtk_window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    gtk_window_set_decorated(gtk_window, spec.decorations ? TRUE : FALSE);
    if (!spec.focused) {
        gtk_window_set_focus_on_map(gtk_window, FALSE);
    }
    // With the handler off, dropping stays with the webview and the page: the framework adds no
    // drop handling of its own.
    if (spec.drag_drop_handler) {
        install_file_drop_handler(webview, state);
    }
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(webview));
    gtk_widget_show(GTK_WIDGET(webview));
    if (spec.maximized) {
        // Before the window is mapped, so that it appears maximized and no resize is seen.
        gtk_window_maximize(gtk_window);
    }

    auto native =
        std::make_unique<GtkNativeWindow>(backend.shared_from_this(), state, window, webview);
    native->connect_signals();
    backend.remember_webview(webview, state);

    webkit_web_view_load_uri(webview, address_of(spec).c_str());
    if (spec.visible) {
        gtk_widget_show(window);
        if (spec.focused) {
            gtk_window_present(gtk_window);
            gtk_widget_grab_focus(GTK_WIDGET(webview));
        }
    }
    return native;
}

}  // namespace framework::gtk
