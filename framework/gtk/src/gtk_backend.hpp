#pragma once
// The GTK 3 + WebKitGTK backend: the event loop, the shared web context with the framework's
// schemes, and the windows.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <unordered_map>

#include "framework/detail/app_state.hpp"
#include "glib_ptr.hpp"

namespace framework::gtk {

class GtkBackend final : public detail::UiBackend, public std::enable_shared_from_this<GtkBackend> {
public:
    // On the UI thread, after gtk_init.
    static std::expected<std::shared_ptr<GtkBackend>, Error> create(
        const std::shared_ptr<detail::AppState>& app);
    GtkBackend(const GtkBackend&) = delete;
    GtkBackend& operator=(const GtkBackend&) = delete;

    void post(std::function<void()> work) override;
    std::expected<std::shared_ptr<detail::WindowState>, Error> build_window(
        WindowSpec spec) override;
    void quit() override;

    // Runs the loop until quit(); returns at once when quit() came first.
    void run_loop();
    void destroy_all_windows();

    std::shared_ptr<detail::WindowState> window_for(WebKitWebView* webview) const;
    void remember_webview(WebKitWebView* webview,
                          const std::shared_ptr<detail::WindowState>& state);
    // From a native window's destroy handler.
    void forget_window(WebKitWebView* webview, const std::string& label);

    WebKitWebContext* web_context() const { return context_.get(); }
    std::shared_ptr<detail::AppState> app() const { return app_.lock(); }

private:
    explicit GtkBackend(const std::shared_ptr<detail::AppState>& app);
    std::expected<void, Error> set_up_context();

    std::weak_ptr<detail::AppState> app_;
    GlibPtr<GMainLoop, g_main_loop_unref> loop_;
    ObjectPtr<WebKitWebContext> context_;
    bool quit_requested_ = false;
    std::unordered_map<WebKitWebView*, std::weak_ptr<detail::WindowState>> webviews_;
};

// The backend of a running app, or nullptr after the loop has ended.
std::shared_ptr<GtkBackend> backend_of(const detail::AppState& app);

// Registers the framework's asset and command schemes and the application's own on `context`.
void register_schemes(WebKitWebContext* context, const std::shared_ptr<detail::AppState>& app);

// Builds the native side of one window; UI thread.
std::expected<std::unique_ptr<detail::NativeWindow>, Error> create_native_window(
    GtkBackend& backend, const std::shared_ptr<detail::WindowState>& state, const WindowSpec& spec);

// Takes files dragged in from outside and reports them to the window's page as events.
void install_file_drop_handler(WebKitWebView* webview,
                               const std::shared_ptr<detail::WindowState>& window);

// The web error status number a failed load maps to. `tls_errors` are the certificate
// problems reported just before the failure, when there were any.
int web_error_status(const GError* error, std::optional<GTlsCertificateFlags> tls_errors);
bool is_cancellation(const GError* error);
// The web error status of a page the server answered with an HTTP error (400 and above), which
// counts as a failed load; none for any other HTTP status.
std::optional<int> http_error_status(unsigned http_status);

}  // namespace framework::gtk
