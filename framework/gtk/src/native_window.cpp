// One top-level GTK window holding one WebKit webview: built from a WindowSpec, operated on
// the UI thread, reporting focus, destruction and failed loads (HTTP error pages among them) to
// the window's handlers.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "framework/acl.hpp"
#include "framework/schemes.hpp"
#include "gtk_backend.hpp"

namespace framework::gtk {

namespace {

using json = nlohmann::json;

// The window state owns this object through its `native` member, while GTK owns the widgets. The
// end can therefore come from either side: `destroy()` ends the widgets, and widgets ended by the
// toolkit release this object from `on_destroy`. Both ways pass through `on_destroy`, which is the
// one place that clears the widget pointers.
class GtkNativeWindow final : public detail::NativeWindow {
public:
    // Connects nothing yet: `connect_signals()` has to follow once the object is at its final
    // address, as the handlers keep a raw pointer to it.
    GtkNativeWindow(const std::shared_ptr<GtkBackend>& backend,
                    const std::shared_ptr<detail::WindowState>& state, GtkWidget* window,
                    WebKitWebView* webview)
        : backend_(backend),
          state_(state),
          label_(state->label),
          window_(window),
          webview_(webview) {}

    // Does nothing when the widgets ended first, since `on_destroy` has cleared `window_` by then.
    // Otherwise it ends them now, so that no signal can reach a freed object.
    ~GtkNativeWindow() override { destroy(); }

    // A copy would hold the same raw widgets and destroy them a second time, and the connected
    // signals would still point at the first object.
    GtkNativeWindow(const GtkNativeWindow&) = delete;
    GtkNativeWindow& operator=(const GtkNativeWindow&) = delete;

    void connect_signals();

    std::expected<void, Error> apply(const WindowOp& op) override;
    std::expected<std::string, Error> current_url() override;
    void navigate(const std::string& url) override;
    void load_alternate_html(const std::string& html, const std::string& base_uri) override;
    void clear_browsing_data(std::function<void()> done) override;
    void evaluate_script(const std::string& script) override;
    std::string title() override;
    detail::PhysicalSize size(detail::WindowArea area) override;
    detail::PhysicalPosition position(detail::WindowArea area) override;
    detail::PhysicalPosition cursor_position() override;
    bool has(detail::WindowFlag flag) override;
    int scale_factor() override { return scale(); }
    detail::Theme theme() override;
    std::optional<detail::MonitorInfo> monitor(detail::WhichMonitor which) override;
    std::optional<detail::MonitorInfo> monitor_at(double x, double y) override;
    std::vector<detail::MonitorInfo> monitors() override;
    void toggle_maximize() override;
    std::expected<void, std::string> toggle_devtools() override;
    void destroy() override;

private:
    GtkWindow* gtk_window() const { return GTK_WINDOW(window_); }
    int scale() const { return gtk_widget_get_scale_factor(window_); }
    // Centres the window's frame in the work area for a client area of `width` by `height`.
    void center(int width, int height);
    // Hands a failed navigation to the window's handlers; true when one of them took it.
    bool report_failure(const NavigationFailure& failure);
    // A page that came with an HTTP error status counts as a failed load.
    void report_http_error();

    // GTK calls these as plain C functions, so they are static and get the object back through
    // `self`, the pointer given when connecting.
    static void on_destroy(GtkWidget* widget, gpointer self);
    static gboolean on_focus_in(GtkWidget* widget, GdkEventFocus* event, gpointer self);
    static gboolean on_focus_out(GtkWidget* widget, GdkEventFocus* event, gpointer self);
    static gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
    static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
    static void on_load_changed(WebKitWebView* webview, WebKitLoadEvent event, gpointer self);
    static gboolean on_load_failed(WebKitWebView* webview, WebKitLoadEvent event,
                                   const gchar* failing_uri, GError* error, gpointer self);
    static gboolean on_tls_errors(WebKitWebView* webview, gchar* failing_uri,
                                  GTlsCertificate* certificate, GTlsCertificateFlags errors,
                                  gpointer self);

    // Weak, because the state owns this object: a strong reference back would be a cycle that
    // keeps both alive.
    std::weak_ptr<GtkBackend> backend_;
    std::weak_ptr<detail::WindowState> state_;
    // A copy of its own, so that the closed-window errors can name the window without needing the
    // state.
    std::string label_;
    // Not owning. Both pointers are set to null together when the window is destroyed, and a null
    // one is how the methods recognise a closed window.
    GtkWidget* window_;
    WebKitWebView* webview_;
    // The latest state bits the window manager announced, for the flags that `has()` reads from
    // them. Until the first such event no bit is set.
    GdkWindowState window_state_ = static_cast<GdkWindowState>(0);
    // Certificate problems of the load in progress: set by `on_tls_errors`, used up by
    // `on_load_failed`, and cleared whenever a new load starts.
    std::optional<GTlsCertificateFlags> tls_errors_;
    // A resize that the window manager has not confirmed yet, for centring right after it.
    std::optional<std::pair<int, int>> pending_size_;
    // A centring made before that resize was confirmed: the frame it measured may still have
    // been the one of the maximized or fullscreen state, so it is made again once confirmed,
    // for the confirmed size.
    bool center_when_resized_ = false;
};

GtkNativeWindow* self_of(gpointer self) {
    return static_cast<GtkNativeWindow*>(self);
}

// The cast hides the handler's type from the compiler, so its parameters and return type must be
// matched by hand to what the signal passes.
template <class Handler>
void connect(gpointer instance, const char* signal, Handler handler, gpointer self) {
    g_signal_connect(instance, signal, reinterpret_cast<GCallback>(handler), self);
}

// Every handler gets `this` as its data, and `on_destroy` relies on that to disconnect them all by
// that pointer.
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

// Runs when the window ends for whatever reason: `destroy()`, a close that went through, or the
// idle source for a window never shown. Connected handlers run before GTK's own destroy step takes
// the children down, so the webview is still there to be disconnected.
void GtkNativeWindow::on_destroy(GtkWidget*, gpointer self) {
    GtkNativeWindow& native = *self_of(self);
    g_signal_handlers_disconnect_by_data(native.window_, self);
    g_signal_handlers_disconnect_by_data(native.webview_, self);
    WebKitWebView* webview = native.webview_;
    // Cleared before the event goes out, so that a handler which calls `apply` on this window gets
    // the closed-window error instead of reaching a dying widget.
    native.window_ = nullptr;
    native.webview_ = nullptr;
    const std::string label = native.label_;
    auto backend = native.backend_.lock();
    auto state = native.state_.lock();
    // The state is already gone when its own destruction is what frees this object; then there is
    // nobody to tell and no owner to take the object from.
    if (!state) {
        return;
    }
    // Handlers hear of the destruction before the state is marked closed, and while the state
    // still holds this object.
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
    // FALSE lets GTK go on with its own focus handling, which also keeps the window's active state
    // up to date.
    return FALSE;
}

gboolean GtkNativeWindow::on_focus_out(GtkWidget*, GdkEventFocus*, gpointer self) {
    if (auto state = self_of(self)->state_.lock()) {
        state->dispatch_event(WindowEvent{WindowEvent::Kind::unfocused});
    }
    return FALSE;
}

gboolean GtkNativeWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    // The event carries the complete new set of bits, so it replaces the old one instead of being
    // merged into it.
    self_of(self)->window_state_ = event->new_window_state;
    return FALSE;
}

// Waits for the window manager to confirm a requested size. With 800 by 600 pending, an event of
// 1280 by 720 changes nothing; the one of 800 by 600 clears the pending size and repeats a
// centring asked for in the meantime. Moves also raise this event, but with no size pending the
// comparison is false.
gboolean GtkNativeWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
    GtkNativeWindow& native = *self_of(self);
    if (native.pending_size_ == std::pair{event->width, event->height}) {
        native.pending_size_.reset();
        // The size of the event, not the window's: the manager may announce the new size
        // before it has shrunk the window, and events queued behind this one may already have
        // changed what the toolkit holds as the window's size.
        if (std::exchange(native.center_when_resized_, false)) {
            native.center(event->width, event->height);
        }
    }
    return FALSE;
}

void GtkNativeWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    // Flags left over from an earlier load would make an unrelated failure look like a certificate
    // problem. On commit the response headers have arrived, so the HTTP status can be read.
    if (event == WEBKIT_LOAD_STARTED) {
        self_of(self)->tls_errors_.reset();
    } else if (event == WEBKIT_LOAD_COMMITTED) {
        self_of(self)->report_http_error();
    }
}

gboolean GtkNativeWindow::on_tls_errors(WebKitWebView*, gchar*, GTlsCertificate*,
                                        GTlsCertificateFlags errors, gpointer self) {
    // Not handled here: the load then fails with a TLS error, which load-failed reports.
    self_of(self)->tls_errors_ = errors;
    return FALSE;
}

// Returning TRUE tells WebKit that the failure was dealt with and keeps its own error page away;
// FALSE lets that page appear.
gboolean GtkNativeWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, const gchar* failing_uri,
                                         GError* error, gpointer self) {
    GtkNativeWindow& native = *self_of(self);
    // Built before the flags are cleared below, as the status may depend on them. The null check
    // matters because a string cannot be made from a null pointer.
    const NavigationFailure failure{
        .uri = failing_uri != nullptr ? failing_uri : "",
        .web_error_status = web_error_status(error, native.tls_errors_),
        .cancelled = is_cancellation(error),
    };
    native.tls_errors_.reset();
    return native.report_failure(failure) ? TRUE : FALSE;
}

// With the state gone the answer is false, the same as when no handler took the failure.
bool GtkNativeWindow::report_failure(const NavigationFailure& failure) {
    auto state = state_.lock();
    return state && state->dispatch_navigation_failure(failure);
}

void GtkNativeWindow::report_http_error() {
    // The main resource of the top frame only: subframes and the page's own requests never
    // come here.
    WebKitWebResource* resource = webkit_web_view_get_main_resource(webview_);
    WebKitURIResponse* response =
        resource != nullptr ? webkit_web_resource_get_response(resource) : nullptr;
    if (response == nullptr) {
        return;
    }
    // A 200 or 304 yields nothing and the page simply goes on loading; a 404 is passed on as a
    // failure although WebKit itself regards the load as a success.
    const std::optional<int> status =
        http_error_status(webkit_uri_response_get_status_code(response));
    if (!status) {
        return;
    }
    const char* uri = webkit_web_view_get_uri(webview_);
    // Without a handler that takes it, the server's own error page stays.
    static_cast<void>(report_failure(
        {.uri = uri != nullptr ? uri : "", .web_error_status = *status, .cancelled = false}));
}

// The source holds a reference on the widget until it is gone, whether it ran or not.
gboolean destroy_widget_later(gpointer widget) {
    gtk_widget_destroy(GTK_WIDGET(widget));
    return G_SOURCE_REMOVE;
}

// Halves go away from zero: 600.5 becomes 601 and -2.5 becomes -3. A plain cast would cut the
// fraction off instead.
int rounded(double value) {
    return static_cast<int>(std::lround(value));
}

// Carries out one operation, chosen at compile time by its type. A new kind of operation needs a
// branch of its own here; without one it would compile, do nothing and report success. The toolkit
// only passes requests on to the window manager, so success means that the request was made, not
// that the window has changed.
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
                // Two steps: the first raises the window and asks for the focus, the second makes
                // the webview the widget inside it that receives the keys.
                gtk_window_present(window);
                gtk_widget_grab_focus(GTK_WIDGET(webview_));
            } else if constexpr (std::is_same_v<Op, op::Close>) {
                // The toolkit sends no delete event to a window that was never shown, so such a
                // window is destroyed from the event loop directly, as a close would end it.
                if (gtk_widget_get_realized(window_) != FALSE) {
                    // Goes through the delete event, as a click on the close button does, so a
                    // handler of that event can still keep the window open.
                    gtk_window_close(window);
                } else {
                    // From the idle source and not at once, so that the caller's work on this
                    // window is finished before `on_destroy` frees the object.
                    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, destroy_widget_later,
                                    g_object_ref(window_), g_object_unref);
                }
            } else if constexpr (std::is_same_v<Op, op::SetSize>) {
                // The size was checked before it was handed to the backend.
                pending_size_.emplace(rounded(operation.size.width),
                                      rounded(operation.size.height));
                // The rounded pair is stored and requested alike, because `on_configure` compares
                // the confirmed size with it exactly: 800.4 by 600.5 is both kept and asked for as
                // 800 by 601.
                gtk_window_resize(window, pending_size_->first, pending_size_->second);
            } else if constexpr (std::is_same_v<Op, op::Center>) {
                int width = 0;
                int height = 0;
                gtk_window_get_size(window, &width, &height);
                // A pending size takes precedence, as the toolkit may still report the old one.
                // After a resize from 1000 by 700 to 800 by 600, centring right away already
                // reckons with 800 by 600.
                std::tie(width, height) = pending_size_.value_or(std::pair{width, height});
                center(width, height);
                // With no resize pending the position is final, and this also withdraws an earlier
                // request to repeat the centring.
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

// A window that is not realized has no GDK window and so no monitor of its own; the primary one
// stands in. Some displays name no primary, hence the fall back to the first monitor. The result
// is null only when there is no monitor at all, which callers have to expect.
GdkMonitor* monitor_of(GtkWidget* widget) {
    GdkDisplay* display = gtk_widget_get_display(widget);
    GdkWindow* gdk_window = gtk_widget_get_window(widget);
    GdkMonitor* monitor = gdk_window != nullptr
                              ? gdk_display_get_monitor_at_window(display, gdk_window)
                              : gdk_display_get_primary_monitor(display);
    return monitor != nullptr ? monitor : gdk_display_get_monitor(display, 0);
}

// How much wider and taller the window manager's frame is than the client area.
struct FrameMargins {
    int width = 0;
    int height = 0;
};

// The margins as the window manager announces them (left, right, top and bottom sides, in
// device pixels), where it does.
std::optional<FrameMargins> announced_frame_margins(GdkWindow* gdk_window) {
    GdkAtom type = GDK_NONE;
    int format = 0;
    int length = 0;
    GlibPtr<guchar, g_free> data;
    // The requested length counts four values of four bytes, 16 in all, whatever the size of a
    // long. The answer is longer where a long has eight bytes: 32 bytes, which is what the check
    // below expects there.
    if (gdk_property_get(gdk_window, gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"), GDK_NONE,
                         0, gulong{4} * 4, FALSE, &type, &format, &length,
                         out_param(data)) == FALSE) {
        return std::nullopt;
    }
    // Values of 32-bit format come as longs.
    if (type != gdk_atom_intern_static_string("CARDINAL") || format != 32 ||
        length != static_cast<int>(4 * sizeof(long))) {
        return std::nullopt;
    }
    long sides[4];
    std::memcpy(sides, data.get(), sizeof sides);
    // Brings device pixels to the logical ones that GTK sizes use. With a scale of 2, sides of 2,
    // 2, 74 and 2 give margins of 2 in width and 38 in height.
    const long factor = gdk_window_get_scale_factor(gdk_window);
    return FrameMargins{static_cast<int>((sides[0] + sides[1]) / factor),
                        static_cast<int>((sides[2] + sides[3]) / factor)};
}

// The announced margins are preferred to the frame's geometry less the window's size: that
// geometry holds the window's size on the display, which differs from the size the toolkit last
// saw while the manager is still reshaping the window.
FrameMargins frame_margins(GtkWidget* window) {
    GdkWindow* gdk_window = gtk_widget_get_window(window);
    // Before the window is realized there is no frame to measure, so centring goes by the client
    // area alone.
    if (gdk_window == nullptr) {
        return {};
    }
    if (auto announced = announced_frame_margins(gdk_window)) {
        return *announced;
    }
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(window), &width, &height);
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk_window, &frame);
    // A frame of 804 by 630 around a client area of 800 by 600 gives 4 and 30. While a resize is
    // under way the frame can be the smaller of the two, and the lower bound keeps the margins
    // from going negative.
    return {std::max(0, frame.width - width), std::max(0, frame.height - height)};
}

// Works in logical pixels. In a work area at 0, 27 of 1920 by 1053, a client area of 800 by 600
// with margins of 2 and 38 goes to x = (1920 - 800 - 2) / 2 = 559 and y = 27 + (1053 - 600 - 38) /
// 2 = 234. The margins count because the move places the corner of the frame, not that of the
// client area.
void GtkNativeWindow::center(int width, int height) {
    GdkMonitor* monitor = monitor_of(window_);
    if (monitor == nullptr) {
        return;
    }
    const FrameMargins frame = frame_margins(window_);
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    gtk_window_move(gtk_window(), area.x + (area.width - width - frame.width) / 2,
                    area.y + (area.height - height - frame.height) / 2);
}

// Fails in two ways with different messages: the window is closed, or its webview has no address
// yet.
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

// Only starts the load. Its outcome arrives later through `on_load_changed` and `on_load_failed`;
// on a closed window the call is ignored.
void GtkNativeWindow::navigate(const std::string& url) {
    if (webview_ != nullptr) {
        webkit_web_view_load_uri(webview_, url.c_str());
    }
}

void GtkNativeWindow::load_alternate_html(const std::string& html, const std::string& base_uri) {
    if (webview_ != nullptr) {
        // The same address is given twice: as the one the content stands in for, and as the base
        // for its relative links.
        webkit_web_view_load_alternate_html(webview_, html.c_str(), base_uri.c_str(),
                                            base_uri.c_str());
    }
}

using ClearedCallback = UserData<std::function<void()>>;

// Takes back ownership of the callback handed over by `clear_browsing_data`, so it is released
// when this returns. The callback runs even when the clearing failed; an empty one is skipped,
// since calling it would throw.
void cleared(GObject* manager, GAsyncResult* result, gpointer data) {
    const auto done = ClearedCallback::take(data);
    ErrorPtr error;
    webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result,
                                             out_param(error));
    if (*done) {
        (*done)();
    }
}

// The data belongs to the web context that the backend's windows share, so this clears it for all
// of them and not just for this one. On a closed window `done` is dropped without being called.
void GtkNativeWindow::clear_browsing_data(std::function<void()> done) {
    if (webview_ == nullptr) {
        return;
    }
    WebKitWebsiteDataManager* manager =
        webkit_web_context_get_website_data_manager(webkit_web_view_get_context(webview_));
    // A time span of 0 takes data of every age. The call is asynchronous and reports back through
    // `cleared`.
    webkit_website_data_manager_clear(manager, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr, cleared,
                                      ClearedCallback::give(std::move(done)));
}

void GtkNativeWindow::evaluate_script(const std::string& script) {
    if (webview_ != nullptr) {
        // The length is passed along so that the script is not measured up to its first null
        // character. Without a callback, neither the script's result nor an exception it throws is
        // reported back.
        webkit_web_view_evaluate_javascript(webview_, script.c_str(),
                                            static_cast<gssize>(script.size()), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    }
}

// GTK measures in logical pixels and the framework's physical types in device pixels: 800 by 600
// at a scale of 2 becomes 1600 by 1200.
detail::PhysicalSize physical_size(int width, int height, int scale) {
    return {width * scale, height * scale};
}

detail::PhysicalPosition physical_position(int x, int y, int scale) {
    return {x * scale, y * scale};
}

std::optional<detail::MonitorInfo> monitor_info(GdkMonitor* monitor) {
    if (monitor == nullptr) {
        return std::nullopt;
    }
    // The monitor's own factor, which can differ from the one of the window that asks.
    const int factor = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle geometry{};
    GdkRectangle work{};
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work);
    const char* model = gdk_monitor_get_model(monitor);
    return detail::MonitorInfo{
        .name = model != nullptr ? std::optional<std::string>(model) : std::nullopt,
        .size = physical_size(geometry.width, geometry.height, factor),
        .position = physical_position(geometry.x, geometry.y, factor),
        .work_area_size = physical_size(work.width, work.height, factor),
        .work_area_position = physical_position(work.x, work.y, factor),
        .scale_factor = factor};
}

// Two independent signs count: the application's dark preference, and a theme that is dark by its
// name, such as Adwaita-dark. The name comes back as a new string, which `theme` owns.
bool prefers_dark(GtkWidget* widget) {
    GtkSettings* settings = gtk_widget_get_settings(widget);
    gboolean dark = FALSE;
    TextPtr theme;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name",
                 static_cast<gchar**>(out_param(theme)), nullptr);
    const bool dark_theme = theme && g_str_has_suffix(theme.get(), "-dark") != FALSE;
    return dark != FALSE || dark_theme;
}

std::string GtkNativeWindow::title() {
    const char* title = gtk_window_get_title(gtk_window());
    return title != nullptr ? title : "";
}

// The outer size includes the window manager's frame and stays 0 by 0 until the window is
// realized. The other areas give the size that layout last assigned to the webview.
detail::PhysicalSize GtkNativeWindow::size(detail::WindowArea area) {
    if (area == detail::WindowArea::outer) {
        GdkRectangle frame{};
        if (GdkWindow* gdk_window = gtk_widget_get_window(window_); gdk_window != nullptr) {
            gdk_window_get_frame_extents(gdk_window, &frame);
        }
        return physical_size(frame.width, frame.height, scale());
    }
    // The content of the window is its webview.
    GtkWidget* webview = GTK_WIDGET(webview_);
    return physical_size(gtk_widget_get_allocated_width(webview),
                         gtk_widget_get_allocated_height(webview), scale());
}

detail::PhysicalPosition GtkNativeWindow::position(detail::WindowArea area) {
    int x = 0;
    int y = 0;
    GdkWindow* gdk_window = gtk_widget_get_window(window_);
    switch (area) {
        case detail::WindowArea::outer: {
            GdkRectangle frame{};
            if (gdk_window != nullptr) {
                gdk_window_get_frame_extents(gdk_window, &frame);
            }
            x = frame.x;
            y = frame.y;
            break;
        }
        case detail::WindowArea::inner:
            if (gdk_window != nullptr) {
                // Position on the screen of the client area, inside the frame, whereas the outer
                // case gives the corner of the frame itself.
                gdk_window_get_origin(gdk_window, &x, &y);
            }
            break;
        case detail::WindowArea::webview:
            // Relative to the window and not to the screen, unlike the two cases above.
            gtk_widget_translate_coordinates(GTK_WIDGET(webview_), window_, 0, 0, &x, &y);
            break;
    }
    return physical_position(x, y, scale());
}

// The pointer's position on the whole screen, scaled by this window's factor. Without a pointing
// device the answer is 0, 0.
detail::PhysicalPosition GtkNativeWindow::cursor_position() {
    GdkDisplay* display = gtk_widget_get_display(window_);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0;
    int y = 0;
    if (pointer != nullptr) {
        gdk_device_get_position(pointer, nullptr, &x, &y);
    }
    return physical_position(x, y, scale());
}

// Some answers come from asking the toolkit now, others from the bits that `on_window_state`
// stored. The stored ones follow the window manager, so they change only after its event has been
// handled, not right after the request.
bool GtkNativeWindow::has(detail::WindowFlag flag) {
    using detail::WindowFlag;
    GtkWindow* window = gtk_window();
    const auto has_state = [this](GdkWindowState state) { return (window_state_ & state) != 0; };
    switch (flag) {
        case WindowFlag::maximized:
            return gtk_window_is_maximized(window) != FALSE;
        case WindowFlag::minimized:
            return has_state(GDK_WINDOW_STATE_ICONIFIED);
        case WindowFlag::fullscreen:
            return has_state(GDK_WINDOW_STATE_FULLSCREEN);
        case WindowFlag::always_on_top:
            return has_state(GDK_WINDOW_STATE_ABOVE);
        case WindowFlag::decorated:
            return gtk_window_get_decorated(window) != FALSE;
        case WindowFlag::focused:
            return gtk_window_is_active(window) != FALSE;
        case WindowFlag::visible:
            return gtk_widget_is_visible(window_) != FALSE;
        case WindowFlag::resizable:
        // One toolkit setting answers both, in line with `toggle_maximize`, which leaves a window
        // of fixed size alone.
        case WindowFlag::maximizable:
            return gtk_window_get_resizable(window) != FALSE;
        case WindowFlag::minimizable:
            return true;
        case WindowFlag::closable:
            return gtk_window_get_deletable(window) != FALSE;
        case WindowFlag::enabled:
            return gtk_widget_is_sensitive(window_) != FALSE;
    }
    // Reached only by a value that has no case above.
    return false;
}

detail::Theme GtkNativeWindow::theme() {
    return prefers_dark(window_) ? detail::Theme::dark : detail::Theme::light;
}

// The current monitor is the one the window is on. Any other request gets the primary monitor, or
// the first where the display names no primary.
std::optional<detail::MonitorInfo> GtkNativeWindow::monitor(detail::WhichMonitor which) {
    if (which == detail::WhichMonitor::current) {
        return monitor_info(monitor_of(window_));
    }
    GdkDisplay* display = gtk_widget_get_display(window_);
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    return monitor_info(primary != nullptr ? primary : gdk_display_get_monitor(display, 0));
}

std::optional<detail::MonitorInfo> GtkNativeWindow::monitor_at(double x, double y) {
    // The point is in physical pixels; GDK places monitors in logical ones.
    const int factor = scale();
    // At a scale of 2 the point 2000, 300 is looked up as 1000, 150. A point outside all monitors
    // yields one close to it, not an empty result.
    return monitor_info(gdk_display_get_monitor_at_point(gtk_widget_get_display(window_),
                                                         rounded(x / factor), rounded(y / factor)));
}

std::vector<detail::MonitorInfo> GtkNativeWindow::monitors() {
    GdkDisplay* display = gtk_widget_get_display(window_);
    std::vector<detail::MonitorInfo> all;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        // An index that gives no monitor is left out and does not end the list.
        if (auto info = monitor_info(gdk_display_get_monitor(display, i))) {
            all.push_back(std::move(*info));
        }
    }
    return all;
}

void GtkNativeWindow::toggle_maximize() {
    GtkWindow* window = gtk_window();
    if (gtk_window_get_resizable(window) != FALSE) {
        gtk_window_is_maximized(window) != FALSE ? gtk_window_unmaximize(window)
                                                 : gtk_window_maximize(window);
    }
}

std::expected<void, std::string> GtkNativeWindow::toggle_devtools() {
    WebKitSettings* settings = webkit_web_view_get_settings(webview_);
    // The setting is switched on in `create_native_window` when NDEBUG is not defined, so in
    // release builds this returns the error.
    if (webkit_settings_get_enable_developer_extras(settings) == FALSE) {
        return std::unexpected(std::string("the developer tools are off in this build"));
    }
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(webview_);
    // Closes the inspector only when it has a page and is docked in the window; in any other state
    // it is asked to show itself.
    if (webkit_web_inspector_get_inspected_uri(inspector) != nullptr &&
        webkit_web_inspector_is_attached(inspector) != FALSE) {
        webkit_web_inspector_close(inspector);
    } else {
        webkit_web_inspector_show(inspector);
    }
    return {};
}

// Scripts run in the order they are added, so the loops must stay in this order for the
// application's scripts to find the page API in place. They run at document start, before the
// page's own scripts.
ObjectPtr<WebKitUserContentManager> content_manager_for(const AppContext& context,
                                                        const WindowSpec& spec) {
    ObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
    const auto add = [&manager](const std::string& source, WebKitUserContentInjectedFrames frames) {
        // The two null lists put no limit on the addresses the script applies to. The manager
        // takes its own reference, so the local one can go at the end of the lambda.
        const GlibPtr<WebKitUserScript, webkit_user_script_unref> script(webkit_user_script_new(
            source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
        webkit_user_content_manager_add_script(manager.get(), script.get());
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

// An address is either an external one, used as it stands, or an embedded page, whose path is
// turned into a framework address.
std::string address_of(const WindowSpec& spec) {
    if (const auto* external = std::get_if<ExternalUrl>(&spec.address)) {
        return external->url;
    }
    return embedded_page_url(std::get<EmbeddedPage>(spec.address).path);
}

}  // namespace

// Builds the widgets, sets all that must be in place before the window appears, then connects the
// handlers, and only after that starts the first load. The caller must put the result into the
// state's `native`, where `on_destroy` looks for it.
std::expected<std::unique_ptr<detail::NativeWindow>, Error> create_native_window(
    GtkBackend& backend, const std::shared_ptr<detail::WindowState>& state,
    const WindowSpec& spec) {
    auto app = backend.app();
    if (!app) {
        return std::unexpected(detail::loop_ended_error());
    }
    const LogicalSize size = spec.inner_size;  // checked before it was handed to the backend

    const ObjectPtr<WebKitUserContentManager> scripts = content_manager_for(app->context, spec);
    // The context and the script manager can be given only at construction, which is why the
    // scripts are collected first. The webview keeps its own reference to the manager.
    auto* webview =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", backend.web_context(),
                                     "user-content-manager", scripts.get(), nullptr));
#ifndef NDEBUG
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(webview), TRUE);
#endif

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* gtk_window = GTK_WINDOW(window);
    gtk_window_set_title(gtk_window, spec.title.c_str());
    // The size the window takes when it is not maximized.
    gtk_window_set_default_size(gtk_window, rounded(size.width), rounded(size.height));
    if (spec.min_inner_size) {
        // Limits the size from below only; the mask at the end of the call says which of the
        // fields count.
        GdkGeometry hints{};
        hints.min_width = rounded(spec.min_inner_size->width);
        hints.min_height = rounded(spec.min_inner_size->height);
        gtk_window_set_geometry_hints(gtk_window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    gtk_window_set_decorated(gtk_window, spec.decorations ? TRUE : FALSE);
    // Has to be set before the window is shown, as it decides whether showing it takes the focus.
    if (!spec.focused) {
        gtk_window_set_focus_on_map(gtk_window, FALSE);
    }
    // With the handler off, dropping stays with the webview and the page: the framework adds no
    // drop handling of its own.
    if (spec.drag_drop_handler) {
        install_file_drop_handler(webview, state);
    }
    // The container takes over the new webview's floating reference, so from here on the webview
    // lives and ends with the window.
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(webview));
    // Showing a window does not show its children, so the webview is made visible by itself; it
    // appears once the window does.
    gtk_widget_show(GTK_WIDGET(webview));
    if (spec.maximized) {
        // Before the window is mapped, so that it appears maximized and no resize is seen.
        gtk_window_maximize(gtk_window);
    }

    auto native =
        std::make_unique<GtkNativeWindow>(backend.shared_from_this(), state, window, webview);
    // Before the load starts, so that the first page's failures are reported too, and so that a
    // lookup by webview already finds its window.
    native->connect_signals();
    backend.remember_webview(webview, state);

    webkit_web_view_load_uri(webview, address_of(spec).c_str());
    // A window that starts hidden loads its page all the same and can be shown later with
    // `op::Show`.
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
