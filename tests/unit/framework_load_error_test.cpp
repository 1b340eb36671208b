// The one table from failed loads to web error statuses: each GLib error domain and code maps
// to its status, and every kind of cancellation is status 14, which brings up no error page;
// a page answered with an HTTP error status is a failed load too.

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

TEST(HttpErrorStatus, EveryStatusFrom400OnIsAFailureWithItsWebErrorStatus) {
    const struct {
        unsigned http_status;
        std::optional<int> status;
    } cases[] = {
        {0, std::nullopt},  // no HTTP answer (a local page, a page given as text)
        {200, std::nullopt},
        {204, std::nullopt},
        {304, std::nullopt},
        {399, std::nullopt},
        {400, 8},
        {401, 17},  // the server asks for sign-in
        {403, 8},
        {404, 8},
        {407, 18},  // the proxy asks for sign-in
        {500, 8},
        {502, 8},  // a proxy's answer for a server it cannot reach
        {503, 8},
        {599, 8},
        {999, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(http_error_status(c.http_status), c.status) << c.http_status;
    }
}

}  // namespace
}  // namespace framework::gtk
