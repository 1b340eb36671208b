// The custom schemes on the web context: embedded assets, command calls, and the
// application's own schemes. Each is secure (an https page may fetch from it) and
// CORS-enabled (a cross-origin fetch reaches it).
#include "framework/schemes.hpp"

#include <libsoup/soup.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/assets.hpp"
#include "framework/detail/transport.hpp"
#include "gtk_backend.hpp"

namespace framework::gtk {

namespace {

struct Reply {
    int status = 200;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

void finish(WebKitURISchemeRequest* request, Reply reply) {
    const BytesPtr bytes(g_bytes_new(reply.body.data(), reply.body.size()));
    const ObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    const ObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(reply.body.size())));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(reply.status),
                                          nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), reply.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    for (const auto& [name, value] : reply.headers) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

std::vector<std::uint8_t> read_body(WebKitURISchemeRequest* request) {
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    if (stream == nullptr) {
        return {};
    }
    // The body of a page's fetch is already in memory; reading it here does not wait on I/O.
    // Its length is not told ahead, so it is read in pieces and put together once the length
    // is known, into one buffer of the body's size: a larger body is copied twice (into its
    // piece, then into the body), never again at each growth of one buffer.
    constexpr std::size_t piece_size = 65536;
    std::vector<std::vector<std::uint8_t>> pieces;
    std::size_t total = 0;
    for (;;) {
        std::vector<std::uint8_t> piece(piece_size);
        gsize read = 0;
        const bool whole = g_input_stream_read_all(stream, piece.data(), piece.size(), &read,
                                                   nullptr, nullptr) != FALSE;
        piece.resize(read);
        total += read;
        if (read > 0) {
            pieces.push_back(std::move(piece));
        }
        if (!whole || read < piece_size) {
            break;
        }
    }
    g_object_unref(stream);
    if (pieces.size() == 1) {
        return std::move(pieces.front());
    }
    std::vector<std::uint8_t> body;
    body.reserve(total);
    for (const auto& piece : pieces) {
        body.insert(body.end(), piece.begin(), piece.end());
    }
    return body;
}

std::optional<std::string> header(WebKitURISchemeRequest* request, const char* name) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    if (headers == nullptr) {
        return std::nullopt;
    }
    const char* value = soup_message_headers_get_one(headers, name);
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

std::string method_of(WebKitURISchemeRequest* request) {
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    return method == nullptr ? std::string("GET") : std::string(method);
}

void fail_request(WebKitURISchemeRequest* request, const char* message) {
    const ErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, message));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

// The data every scheme callback gets: the application, weakly, so that a request that comes
// in while the application goes away is simply refused.
struct SchemeData {
    std::weak_ptr<detail::AppState> app;
    SchemeHandler handler;  // the application's own schemes only
};
using SchemeUserData = UserData<SchemeData>;

void on_asset_request(WebKitURISchemeRequest* request, gpointer data) {
    auto app = SchemeUserData::of(data).app.lock();
    if (!app) {
        fail_request(request, "the application has ended");
        return;
    }
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path.empty() || path == "/") {
        path = "/index.html";
    }
    auto bytes = app->context.assets.get(path);
    if (!bytes) {
        finish(request, Reply{.status = 404,
                              .content_type = "text/plain; charset=utf-8",
                              .headers = {},
                              .body = "not found"});
        return;
    }
    finish(request, Reply{.status = 200,
                          .content_type = std::string(mime_type_for(path)),
                          .headers = {},
                          .body = std::string(bytes->begin(), bytes->end())});
}

void on_ipc_request(WebKitURISchemeRequest* request, gpointer data) {
    auto app = SchemeUserData::of(data).app.lock();
    auto backend = app ? backend_of(*app) : nullptr;
    if (!backend) {
        fail_request(request, "the application has ended");
        return;
    }
    detail::IpcRequest incoming{
        .method = method_of(request),
        .origin = header(request, "Origin"),
        .content_type = header(request, "Content-Type").value_or(""),
        .path = webkit_uri_scheme_request_get_path(request),
        .body = read_body(request),
    };
    auto window = backend->window_for(webkit_uri_scheme_request_get_web_view(request));

    // The reply may come later and from any thread; the request is finished on the UI thread.
    g_object_ref(request);
    std::weak_ptr<detail::AppState> weak_app = app;
    detail::IpcResponder respond = [request, weak_app](detail::IpcResponse response) {
        Reply reply{.status = response.status,
                    .content_type = std::move(response.content_type),
                    .headers = {},
                    .body = std::move(response.body)};
        if (!response.allow_origin.empty()) {
            reply.headers.emplace_back("Access-Control-Allow-Origin", response.allow_origin);
        }
        auto work = [request, reply = std::move(reply)]() mutable {
            finish(request, std::move(reply));
            g_object_unref(request);
        };
        auto owner = weak_app.lock();
        if (owner && owner->on_ui_thread()) {
            work();
        } else if (owner) {
            // After the loop has ended the request is left unfinished; its page is gone.
            owner->post(std::move(work));
        }
    };
    detail::handle_ipc_request(app, window, std::move(incoming), std::move(respond));
}

void on_app_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    const SchemeData& scheme = SchemeUserData::of(data);
    if (scheme.app.expired()) {
        fail_request(request, "the application has ended");
        return;
    }
    SchemeRequest incoming{.method = method_of(request),
                           .uri = webkit_uri_scheme_request_get_uri(request),
                           .headers = {},
                           .body = read_body(request)};
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        SoupMessageHeadersIter iter;
        soup_message_headers_iter_init(&iter, headers);
        const char* name = nullptr;
        const char* value = nullptr;
        while (soup_message_headers_iter_next(&iter, &name, &value) != FALSE) {
            incoming.headers.emplace_back(name, value);
        }
    }
    SchemeResponse response = scheme.handler(incoming);
    finish(request, Reply{.status = response.status,
                          .content_type = std::move(response.content_type),
                          .headers = std::move(response.headers),
                          .body = std::move(response.body)});
}

void register_one(WebKitWebContext* context, const std::string& name,
                  WebKitURISchemeRequestCallback callback, SchemeData data) {
    webkit_web_context_register_uri_scheme(context, name.c_str(), callback,
                                           SchemeUserData::give(std::move(data)),
                                           SchemeUserData::release);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
}

}  // namespace

void register_schemes(WebKitWebContext* context, const std::shared_ptr<detail::AppState>& app) {
    register_one(context, std::string(asset_scheme), on_asset_request, SchemeData{app, {}});
    register_one(context, std::string(ipc_scheme), on_ipc_request, SchemeData{app, {}});
    for (const UriScheme& scheme : app->extra_schemes) {
        register_one(context, scheme.name, on_app_scheme_request, SchemeData{app, scheme.handler});
    }
}

}  // namespace framework::gtk
