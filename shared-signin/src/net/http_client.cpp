#include "signin/http_client.hpp"

#include <curl/curl.h>
#include <string.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "textkit/json_text.hpp"

namespace solvane::signin {

using Clock = std::chrono::steady_clock;

struct SigninHttpClient::Connection {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
        }
        if (multi != nullptr) {
            curl_multi_cleanup(multi);
        }
    }
};

struct ClientAccess {
    // The handles for one call, used by no call before: the client's first ones, which build
    // made, or new ones. Reusing an easy handle is unsafe in libcurl 7.88: after a reply whose
    // first header line is folded, the next transfer on it reads freed memory.
    static std::unique_ptr<SigninHttpClient::Connection> take_connection(SigninHttpClient& client) {
        if (client.connection_) {
            return std::move(client.connection_);
        }
        return open_connection(client.settings());
    }
    static std::unique_ptr<SigninHttpClient::Connection> open_connection(
        const ClientSettings& settings);
};

namespace {

// Replies larger than this are not sign-in replies; reading stops there.
constexpr std::size_t max_reply_body_bytes = 1 << 20;

bool curl_ready() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

// The options every request of a client carries. False when one cannot be set.
bool apply_client_options(CURL* easy, const ClientSettings& settings) {
    bool ok = curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
    // A tunnelling proxy's own reply head must not be taken for the server's.
    ok = ok && curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK;
    // A name lookup still running when the call ends is left to finish on its own thread.
    // Otherwise ending the transfer waits for it, and the system's resolver, retrying name
    // servers that never answer, holds the call far past its time-outs.
    ok = ok && curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK;
    if (settings.connect_timeout) {
        ok = ok &&
             curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                              static_cast<long>(settings.connect_timeout->count())) == CURLE_OK;
    }
    if (settings.user_agent) {
        ok = ok &&
             curl_easy_setopt(easy, CURLOPT_USERAGENT, settings.user_agent->c_str()) == CURLE_OK;
    }
    if (!settings.trusted_certificate.empty()) {
        curl_blob certificate{const_cast<char*>(settings.trusted_certificate.data()),
                              settings.trusted_certificate.size(), CURL_BLOB_COPY};
        ok = ok && curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &certificate) == CURLE_OK;
    }
    return ok;
}

// A header value may hold visible characters, spaces and tabs, but no other control character.
bool can_be_header_value(std::string_view value) {
    return std::ranges::none_of(value, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7F;
    });
}

// Overwrites a text that held a credential before its memory is given back.
void wipe(char* data, std::size_t size) {
    if (data != nullptr && size > 0) {
        explicit_bzero(data, size);
    }
}

struct HeaderList {
    curl_slist* list = nullptr;
    HeaderList() = default;
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;
    ~HeaderList() {
        for (curl_slist* item = list; item != nullptr; item = item->next) {
            wipe(item->data, item->data != nullptr ? std::strlen(item->data) : 0);
        }
        curl_slist_free_all(list);
    }
    bool append(const std::string& line) {
        curl_slist* extended = curl_slist_append(list, line.c_str());
        if (extended == nullptr) {
            return false;
        }
        list = extended;
        return true;
    }
};

enum class BodyHandling { read, drop };

// What came back for one request whose head arrived.
struct Exchange {
    long status = 0;
    std::string body;          // read only for a 2xx status when the call reads bodies
    bool body_failed = false;  // the body could not be read whole before its deadline
};

struct TransferState {
    CURL* easy = nullptr;
    BodyHandling handling = BodyHandling::read;
    bool head_complete = false;
    bool stopped_after_head = false;
    bool body_too_large = false;
    Clock::time_point head_complete_at;
    long status = 0;
    std::string body;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& state = *static_cast<TransferState*>(user);
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    if (line != "\r\n" && line != "\n") {
        return length;
    }
    long status = 0;
    curl_easy_getinfo(state.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200) {
        return length;  // an interim head; the final one follows
    }
    state.status = status;
    state.head_complete = true;
    state.head_complete_at = Clock::now();
    if (state.handling == BodyHandling::drop || status < 200 || status > 299) {
        state.stopped_after_head = true;
        return 0;  // the body is not read
    }
    return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& state = *static_cast<TransferState*>(user);
    const std::size_t length = size * count;
    if (state.body.size() + length > max_reply_body_bytes) {
        state.body_too_large = true;
        return 0;
    }
    state.body.append(data, length);
    return length;
}

// Sends one POST and waits for its reply: the head within the total time-out from the start,
// then the body within the total time-out from the end of the head. ReplyError::unavailable when no
// head came.
std::expected<Exchange, ReplyError> send_call(SigninHttpClient& client, std::string_view path,
                                              const std::string& body,
                                              const std::string* authorization,
                                              BodyHandling handling) {
    const auto handles = ClientAccess::take_connection(client);
    if (!handles) {
        return std::unexpected(ReplyError::unavailable);
    }
    auto& connection = *handles;
    CURL* easy = connection.easy;
    HeaderList headers;
    bool ok = headers.append("Content-Type: application/json") && headers.append("Expect:");
    if (authorization != nullptr) {
        ok = ok && headers.append(*authorization);
    }
    const std::string url = client.base_address() + std::string(path);
    TransferState state;
    state.easy = easy;
    state.handling = handling;
    ok = ok && curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.list) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_POST, 1L) == CURLE_OK;
    ok = ok &&
         curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size())) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERDATA, &state) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state) == CURLE_OK;
    if (!ok || curl_multi_add_handle(connection.multi, easy) != CURLM_OK) {
        return std::unexpected(ReplyError::unavailable);
    }

    const auto total = client.settings().total_timeout;
    const auto started = Clock::now();
    bool finished = false;
    CURLcode result = CURLE_OK;
    while (true) {
        int running = 0;
        if (curl_multi_perform(connection.multi, &running) != CURLM_OK) {
            break;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(connection.multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                finished = true;
                result = message->data.result;
            }
        }
        if (finished) {
            break;
        }
        const auto deadline = (state.head_complete ? state.head_complete_at : started) + total;
        const auto now = Clock::now();
        if (now >= deadline) {
            break;
        }
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        curl_multi_poll(connection.multi, nullptr, 0,
                        static_cast<int>(std::min<std::int64_t>(wait.count(), 1000)), nullptr);
    }
    curl_multi_remove_handle(connection.multi, easy);
    // Let go of the handle's copy of the body at once: it may hold a token.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, nullptr);

    if (!state.head_complete) {
        return std::unexpected(ReplyError::unavailable);
    }
    Exchange exchange;
    exchange.status = state.status;
    if (!state.stopped_after_head) {
        exchange.body_failed = !finished || result != CURLE_OK || state.body_too_large;
        exchange.body = std::move(state.body);
    }
    return exchange;
}

// The reading of a reply that every call but the logout shares: refused for 401 and 403,
// unavailable for other statuses outside 200-299 (bodies of both unread), then the whole body
// as one JSON value.
std::expected<nlohmann::json, ReplyError> read_json_reply(const Exchange& exchange) {
    if (exchange.status == 401 || exchange.status == 403) {
        return std::unexpected(ReplyError::refused);
    }
    if (exchange.status < 200 || exchange.status > 299) {
        return std::unexpected(ReplyError::unavailable);
    }
    if (exchange.body_failed) {
        return std::unexpected(ReplyError::bad_reply);
    }
    // The JSON library would skip a byte-order mark; a reply is JSON text alone.
    if (exchange.body.starts_with("\xEF\xBB\xBF") || textkit::holds_nul(exchange.body)) {
        return std::unexpected(ReplyError::bad_reply);
    }
    auto value = nlohmann::json::parse(exchange.body, nullptr, false);
    if (value.is_discarded()) {
        return std::unexpected(ReplyError::bad_reply);
    }
    return value;
}

// A compact JSON object; the library keeps members in the byte order of their keys.
std::string json_body(const nlohmann::json& object) {
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::expected<nlohmann::json, ReplyError> json_call(SigninHttpClient& client, std::string_view path,
                                                    const nlohmann::json& body,
                                                    const std::string* authorization = nullptr) {
    auto exchange = send_call(client, path, json_body(body), authorization, BodyHandling::read);
    if (!exchange) {
        return std::unexpected(exchange.error());
    }
    return read_json_reply(*exchange);
}

// The named member of an object; nullptr when the value is no object or lacks the member.
const nlohmann::json* member(const nlohmann::json& value, const char* name) {
    if (!value.is_object()) {
        return nullptr;
    }
    const auto found = value.find(name);
    return found == value.end() ? nullptr : &*found;
}

// The named member's text; nullptr when it is missing or not a string.
const std::string* string_member(const nlohmann::json& value, const char* name) {
    const nlohmann::json* found = member(value, name);
    return found != nullptr ? found->get_ptr<const std::string*>() : nullptr;
}

}  // namespace

ClientSettings standard_client_settings(std::string base_address, std::string trusted_certificate) {
    return {std::move(base_address), std::chrono::seconds(4), std::chrono::seconds(8),
            std::string(signin_user_agent), std::move(trusted_certificate)};
}

ClientSettings fallback_client_settings(std::string base_address, std::string trusted_certificate) {
    return {std::move(base_address), std::nullopt, std::chrono::seconds(30), std::nullopt,
            std::move(trusted_certificate)};
}

SigninHttpClient::SigninHttpClient(ClientSettings settings, std::unique_ptr<Connection> connection)
    : settings_(std::move(settings)), connection_(std::move(connection)) {}

SigninHttpClient::SigninHttpClient(SigninHttpClient&& other) noexcept = default;
SigninHttpClient& SigninHttpClient::operator=(SigninHttpClient&& other) noexcept = default;
SigninHttpClient::~SigninHttpClient() = default;

std::unique_ptr<SigninHttpClient::Connection> ClientAccess::open_connection(
    const ClientSettings& settings) {
    if (!curl_ready()) {
        return nullptr;
    }
    auto connection = std::make_unique<SigninHttpClient::Connection>();
    connection->easy = curl_easy_init();
    connection->multi = curl_multi_init();
    if (connection->easy == nullptr || connection->multi == nullptr ||
        !apply_client_options(connection->easy, settings)) {
        return nullptr;
    }
    return connection;
}

std::optional<SigninHttpClient> SigninHttpClient::build(ClientSettings settings) {
    auto connection = ClientAccess::open_connection(settings);
    if (!connection) {
        return std::nullopt;
    }
    return SigninHttpClient(std::move(settings), std::move(connection));
}

std::optional<SigninHttpClient> signin_http_client(std::string base_address,
                                                   std::string trusted_certificate) {
    if (auto client =
            SigninHttpClient::build(standard_client_settings(base_address, trusted_certificate))) {
        return client;
    }
    return SigninHttpClient::build(
        fallback_client_settings(std::move(base_address), std::move(trusted_certificate)));
}

std::expected<std::string, ReplyError> request_ticket(SigninHttpClient& client,
                                                      std::string_view access_token) {
    if (!can_be_header_value(access_token)) {
        return std::unexpected(ReplyError::unavailable);
    }
    std::string authorization = "Authorization: Bearer ";
    authorization += access_token;
    auto reply = json_call(client, "/api/sso/ticket", {{"panel", "zelk-desktop"}}, &authorization);
    wipe(authorization.data(), authorization.size());
    if (!reply) {
        return std::unexpected(reply.error());
    }
    const std::string* ticket = string_member(*reply, "ticket");
    if (ticket == nullptr || ticket->size() < 16) {
        return std::unexpected(ReplyError::bad_reply);
    }
    return *ticket;
}

std::expected<ClientSession, ReplyError> client_session(SigninHttpClient& client,
                                                        std::string_view ticket) {
    auto reply = json_call(client, "/api/sso/client-session", {{"ticket", std::string(ticket)}});
    if (!reply) {
        return std::unexpected(reply.error());
    }
    const nlohmann::json* user = member(*reply, "user");
    const std::string* user_id = user != nullptr ? string_member(*user, "id") : nullptr;
    if (user_id == nullptr || user_id->empty()) {
        return std::unexpected(ReplyError::bad_reply);
    }
    const std::string* token = string_member(*reply, "token");
    const std::string* refresh_token = string_member(*reply, "refreshToken");
    if (token == nullptr || refresh_token == nullptr) {
        return std::unexpected(ReplyError::bad_reply);
    }
    return ClientSession{*user_id, *token, *refresh_token};
}

std::expected<RefreshedTokens, ReplyError> request_refresh(SigninHttpClient& client,
                                                           std::string_view refresh_token) {
    auto reply =
        json_call(client, "/api/auth/refresh", {{"refreshToken", std::string(refresh_token)}});
    if (!reply) {
        return std::unexpected(reply.error());
    }
    const std::string* token = string_member(*reply, "token");
    const std::string* new_refresh_token = string_member(*reply, "refreshToken");
    if (token == nullptr || new_refresh_token == nullptr) {
        return std::unexpected(ReplyError::bad_reply);
    }
    return RefreshedTokens{*token, *new_refresh_token};
}

void request_logout(SigninHttpClient& client, std::string_view refresh_token) {
    const nlohmann::json body = {{"everywhere", true},
                                 {"refreshToken", std::string(refresh_token)}};
    // Neither the status nor the body is looked at.
    (void)send_call(client, "/api/auth/logout", json_body(body), nullptr, BodyHandling::drop);
}

}  // namespace solvane::signin
