#pragma once
// The HTTP client for the platform's sign-in endpoints on the home host, and the four calls
// made through it. The calls block their thread; every failure is one ReplyError kind.

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace solvane::signin {

inline constexpr std::string_view signin_user_agent = "OrmelDesktop-Signin/0.1.0";

// How a client talks to the server. The total time-out bounds the wait for a reply's head and,
// once more, the reading of its body from the moment that read begins.
struct ClientSettings {
    std::string base_address;  // every request address is this followed by the path
    std::optional<std::chrono::milliseconds> connect_timeout;
    std::chrono::milliseconds total_timeout{};
    std::optional<std::string> user_agent;
    // PEM text of one certificate trusted in place of the system's authorities; empty: the
    // system's authorities only.
    std::string trusted_certificate;
};

// Connect time-out 4 s, total time-out 8 s, the sign-in User-Agent.
ClientSettings standard_client_settings(std::string base_address,
                                        std::string trusted_certificate = {});
// Only a total time-out of 30 s; no connect time-out and no User-Agent of its own.
ClientSettings fallback_client_settings(std::string base_address,
                                        std::string trusted_certificate = {});

enum class ReplyError {
    refused,      // the status was 401 or 403
    unavailable,  // not sent, no reply head in time, or another status outside 200-299
    bad_reply,  // a 2xx reply whose body was not read whole in time, is not JSON or lacks a member
};

// One client per operation; each of its calls opens a connection of its own. Not for use by
// two threads at once.
class SigninHttpClient {
public:
    // A client with these settings, or nullopt when one cannot be built.
    static std::optional<SigninHttpClient> build(ClientSettings settings);

    SigninHttpClient(SigninHttpClient&& other) noexcept;
    SigninHttpClient& operator=(SigninHttpClient&& other) noexcept;
    SigninHttpClient(const SigninHttpClient&) = delete;
    SigninHttpClient& operator=(const SigninHttpClient&) = delete;
    ~SigninHttpClient();

    const ClientSettings& settings() const { return settings_; }
    const std::string& base_address() const { return settings_.base_address; }

private:
    struct Connection;  // the transfer handles of the next call, until it takes them
    friend struct ClientAccess;
    SigninHttpClient(ClientSettings settings, std::unique_ptr<Connection> connection);

    ClientSettings settings_;
    std::unique_ptr<Connection> connection_;
};

// The sign-in client for a base address ("https://host[:port]"): the standard settings, or the
// fallback settings when a client with those cannot be built; nullopt when neither can be built,
// and the operation that asked cannot go on.
std::optional<SigninHttpClient> signin_http_client(std::string base_address,
                                                   std::string trusted_certificate = {});

struct ClientSession {
    std::string user_id;        // the reply's "user"."id"
    std::string token;          // the access token
    std::string refresh_token;  // the reply's "refreshToken"
};

struct RefreshedTokens {
    std::string token;
    std::string refresh_token;
};

// POST /api/sso/ticket with the bearer access token (sent unchanged); the reply's "ticket", a
// string of at least 16 bytes. A token that cannot be a header value fails before sending.
std::expected<std::string, ReplyError> request_ticket(SigninHttpClient& client,
                                                      std::string_view access_token);

// POST /api/sso/client-session with the ticket (sent unchanged).
std::expected<ClientSession, ReplyError> client_session(SigninHttpClient& client,
                                                        std::string_view ticket);

// POST /api/auth/refresh with the refresh token.
std::expected<RefreshedTokens, ReplyError> request_refresh(SigninHttpClient& client,
                                                           std::string_view refresh_token);

// POST /api/auth/logout everywhere for the refresh token; whatever comes back is dropped.
void request_logout(SigninHttpClient& client, std::string_view refresh_token);

}  // namespace solvane::signin
