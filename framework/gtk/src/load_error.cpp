// Failed loads, told apart by their GLib error domain and code, or by the HTTP status of the
// answer, and mapped to the web error status numbers that applications show (window.hpp,
// web_error).
#include <libsoup/soup.h>

#include "framework/window.hpp"
#include "gtk_backend.hpp"

namespace framework::gtk {

namespace {

// The flags are a bit set and several can be raised at once, so the order of the tests decides
// which problem is shown: a certificate that is both expired and issued for another host is
// reported as the wrong name. Missing flags, and problems without a test of their own such as an
// unknown issuer, give the general invalid status.
int tls_status(std::optional<GTlsCertificateFlags> flags) {
    if (!flags) {
        return web_error::certificate_is_invalid;
    }
    if ((*flags & G_TLS_CERTIFICATE_BAD_IDENTITY) != 0) {
        return web_error::certificate_common_name_is_incorrect;
    }
    if ((*flags & G_TLS_CERTIFICATE_EXPIRED) != 0) {
        return web_error::certificate_expired;
    }
    if ((*flags & G_TLS_CERTIFICATE_REVOKED) != 0) {
        return web_error::certificate_revoked;
    }
    return web_error::certificate_is_invalid;
}

// The codes have meaning only inside the G_IO_ERROR domain, so the caller checks the domain first.
int io_status(int code) {
    switch (code) {
        case G_IO_ERROR_CONNECTION_REFUSED:
            return web_error::cannot_connect;
        case G_IO_ERROR_TIMED_OUT:
            return web_error::timeout;
        case G_IO_ERROR_HOST_UNREACHABLE:
        case G_IO_ERROR_NETWORK_UNREACHABLE:
            return web_error::server_unreachable;
        case G_IO_ERROR_HOST_NOT_FOUND:
            return web_error::host_name_not_resolved;
        case G_IO_ERROR_CONNECTION_CLOSED:  // also G_IO_ERROR_BROKEN_PIPE
            return web_error::connection_reset;
        case G_IO_ERROR_NOT_CONNECTED:
            return web_error::disconnected;
        case G_IO_ERROR_CANCELLED:
            return web_error::operation_canceled;
        case G_IO_ERROR_PROXY_AUTH_FAILED:
        case G_IO_ERROR_PROXY_NEED_AUTH:
            return web_error::valid_proxy_authentication_required;
        case G_IO_ERROR_PROXY_FAILED:
        case G_IO_ERROR_PROXY_NOT_ALLOWED:
            return web_error::cannot_connect;
        default:
            return web_error::unexpected_error;
    }
}

}  // namespace

// Domain and code are compared together, since equal code numbers in different domains mean
// different things. A null error is no cancellation.
bool is_cancellation(const GError* error) {
    if (error == nullptr) {
        return false;
    }
    return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) != FALSE ||
           g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) != FALSE ||
           // A navigation turned into a download or refused by policy ends the load too.
           g_error_matches(error, WEBKIT_POLICY_ERROR,
                           WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) != FALSE;
}

// The first match wins, going from cancellation through the error domains to bare certificate
// flags. A null error gives `unknown`, and one that nothing here recognises gives
// `unexpected_error`.
int web_error_status(const GError* error, std::optional<GTlsCertificateFlags> tls_errors) {
    if (error == nullptr) {
        return web_error::unknown;
    }
    // Ahead of the domain tests, because a load interrupted by policy has a WebKit domain that
    // none of them maps and would fall through to the last lines.
    if (is_cancellation(error)) {
        return web_error::operation_canceled;
    }
    if (error->domain == G_IO_ERROR) {
        return io_status(error->code);
    }
    if (error->domain == G_RESOLVER_ERROR) {
        return web_error::host_name_not_resolved;
    }
    if (error->domain == G_TLS_ERROR) {
        return tls_status(tls_errors);
    }
    if (error->domain == SOUP_SESSION_ERROR) {
        return error->code == SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS
                   ? web_error::redirect_failed
                   : web_error::error_http_invalid_server_response;
    }
    if (error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_TRANSPORT) {
        return web_error::disconnected;
    }
    // An error from another domain still counts as a certificate failure when flags were reported
    // for the load.
    if (tls_errors) {
        return tls_status(tls_errors);
    }
    return web_error::unexpected_error;
}

// For example, 404 and 503 give the invalid response status, 401 and 407 the two authentication
// ones, and 200 or 302 gives nothing.
std::optional<int> http_error_status(unsigned http_status) {
    if (http_status < 400) {
        return std::nullopt;
    }
    switch (http_status) {
        case 401:
            return web_error::valid_authentication_credentials_required;
        case 407:
            return web_error::valid_proxy_authentication_required;
        default:
            // The server was reached and answered, but with no usable page.
            return web_error::error_http_invalid_server_response;
    }
}

}  // namespace framework::gtk
