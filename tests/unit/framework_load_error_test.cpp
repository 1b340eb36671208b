// The one table from failed loads to web error statuses: each GLib error domain and code maps
// to its status, and every kind of cancellation is status 14, which brings up no error page.

#include <gtest/gtest.h>

#include "framework/window.hpp"
#include "gtk_backend.hpp"

namespace framework::gtk {
namespace {

struct Case {
    const char* what;
    GQuark domain;
    int code;
    std::optional<GTlsCertificateFlags> tls;
    int status;
};

TEST(WebErrorStatus, MapsEachLoadErrorToItsStatus) {
    const auto flags = [](int f) { return std::optional(static_cast<GTlsCertificateFlags>(f)); };
    const Case cases[] = {
        {"connection refused", G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, {}, 12},
        {"timed out", G_IO_ERROR, G_IO_ERROR_TIMED_OUT, {}, 7},
        {"host unreachable", G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, {}, 6},
        {"network unreachable", G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, {}, 6},
        {"host not found", G_IO_ERROR, G_IO_ERROR_HOST_NOT_FOUND, {}, 13},
        {"connection closed", G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, {}, 10},
        {"not connected", G_IO_ERROR, G_IO_ERROR_NOT_CONNECTED, {}, 11},
        {"proxy needs authentication", G_IO_ERROR, G_IO_ERROR_PROXY_NEED_AUTH, {}, 18},
        {"proxy failed", G_IO_ERROR, G_IO_ERROR_PROXY_FAILED, {}, 12},
        {"other I/O error", G_IO_ERROR, G_IO_ERROR_FAILED, {}, 16},
        {"name does not resolve", G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, {}, 13},
        {"certificate for another name", G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE,
         flags(G_TLS_CERTIFICATE_BAD_IDENTITY), 1},
        {"expired certificate", G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE,
         flags(G_TLS_CERTIFICATE_EXPIRED), 2},
        {"revoked certificate", G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE,
         flags(G_TLS_CERTIFICATE_REVOKED), 4},
        {"unknown issuer", G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE,
         flags(G_TLS_CERTIFICATE_UNKNOWN_CA), 5},
        {"TLS error without flags", G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, {}, 5},
        {"too many redirects", SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS, {}, 15},
        {"bad reply", SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_PARSING, {}, 8},
        {"transport failure", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, {}, 11},
        {"unknown protocol", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, {}, 16},
        {"cancelled by the webview", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, {}, 14},
        {"cancelled I/O", G_IO_ERROR, G_IO_ERROR_CANCELLED, {}, 14},
        {"turned into a download",
         WEBKIT_POLICY_ERROR,
         WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE,
         {},
         14},
    };
    for (const auto& c : cases) {
        GError* error = g_error_new_literal(c.domain, c.code, c.what);
        EXPECT_EQ(web_error_status(error, c.tls), c.status) << c.what;
        EXPECT_EQ(is_cancellation(error), c.status == web_error::operation_canceled) << c.what;
        g_error_free(error);
    }
    EXPECT_EQ(web_error_status(nullptr, std::nullopt), web_error::unknown);
}

}  // namespace
}  // namespace framework::gtk
