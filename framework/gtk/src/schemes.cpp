// The custom schemes on the web context: embedded assets, command calls, and the
// application's own schemes. Each is secure (an https page may fetch from it) and
// CORS-enabled (a cross-origin fetch reaches it).
#include "framework/schemes.hpp"

#include <libsoup/soup.h>

#include <array>
#include <cstddef>
#include <memory>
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

// Reads up to `room` bytes; `more` tells whether the stream may hold more after them.
std::size_t read_into(GInputStream* stream, std::uint8_t* to, std::size_t room, bool& more) {
    gsize read = 0;
    const bool whole = g_input_stream_read_all(stream, to, room, &read, nullptr, nullptr) != FALSE;
    more = whole && read == room;
    return read;
}

std::vector<std::uint8_t> read_body(WebKitURISchemeRequest* request) {
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    if (stream == nullptr) {
        return {};
    }
    // The body of a page's fetch is already in memory; reading it here does not wait on I/O.
    // Its length is not told ahead. Most bodies are small: they are read into a buffer on the
    // stack and copied once into one of their size. A larger body reads on into pieces, each
    // twice the one before and never cleared first, and is put together once its length is known.
    std::array<std::uint8_t, 4096> first;  // written by the read before anything reads it
    bool more = false;
    const std::size_t first_size = read_into(stream, first.data(), first.size(), more);
    struct Piece {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t size;
    };
    std::vector<Piece> pieces;
    std::size_t total = first_size;
    for (std::size_t room = 65536; more; room *= 2) {
        auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(room);
        const std::size_t read = read_into(stream, bytes.get(), room, more);
        total += read;
        pieces.push_back(Piece{std::move(bytes), read});
    }
    g_object_unref(stream);
    std::vector<std::uint8_t> body;
    body.reserve(total);
    body.insert(body.end(), first.begin(), first.begin() + static_cast<std::ptrdiff_t>(first_size));
    for (const Piece& piece : pieces) {
        body.insert(body.end(), piece.bytes.get(), piece.bytes.get() + piece.size);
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
