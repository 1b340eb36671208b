// The sign-in HTTP client against the fake platform server over real HTTPS on loopback.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fake_server.hpp"
#include "signin/http_client.hpp"
#include "signin/signin_error.hpp"
#include "signin_test_support.hpp"

namespace solvane::signin {
namespace {

using solvane::testing::FakeServer;
using solvane::testing::FakeServerSuite;
using solvane::testing::ScriptedReply;

const std::string access_token = "access-TOKEN-0123456789";
const std::string ticket_text = "ticket-0123456789abcdef";
const std::string refresh_text = "refresh-TOKEN-0123456789";

enum class Call { ticket, session, refresh };

const char* path_of(Call call) {
    switch (call) {
        case Call::ticket:
            return "/api/sso/ticket";
        case Call::session:
            return "/api/sso/client-session";
        case Call::refresh:
            return "/api/auth/refresh";
    }
    return "";
}

std::string word_of(ReplyError error) {
    return std::string(signin_error_word(to_signin_error(error)));
}

// The call's outcome as one comparable text: "ok " and the parts it gave, or the error kind.
std::string run(Call call, SigninHttpClient& client) {
    switch (call) {
        case Call::ticket: {
            auto ticket = request_ticket(client, access_token);
            return ticket ? "ok " + *ticket : word_of(ticket.error());
        }
        case Call::session: {
            auto session = client_session(client, ticket_text);
            return session ? "ok " + session->user_id + "|" + session->token + "|" +
                                 session->refresh_token
                           : word_of(session.error());
        }
        case Call::refresh: {
            auto tokens = request_refresh(client, refresh_text);
            return tokens ? "ok " + tokens->token + "|" + tokens->refresh_token
                          : word_of(tokens.error());
        }
    }
    return "?";
}

std::optional<std::string> header(const nlohmann::json& request, std::string name) {
    std::ranges::transform(name, name.begin(), ::tolower);
    for (const auto& pair : request.at("headers")) {
        auto key = pair.at(0).get<std::string>();
        std::ranges::transform(key, key.begin(), ::tolower);
        if (key == name) {
            return pair.at(1).get<std::string>();
        }
    }
    return std::nullopt;
}

// A loopback port on which nothing listens.
std::uint16_t closed_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// A forwarding proxy on loopback for one tunnelled connection: it answers a CONNECT with 200
// and relays bytes both ways to the named loopback port, then ends by itself.
class TunnelProxy {
public:
    TunnelProxy() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        listen(listener_, 1);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    TunnelProxy(const TunnelProxy&) = delete;
    TunnelProxy& operator=(const TunnelProxy&) = delete;
    ~TunnelProxy() {
        thread_.join();
        close(listener_);
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // The request line of the CONNECT that came in; valid once the call through it returned.
    std::string connect_line() {
        std::lock_guard guard(mutex_);
        return connect_line_;
    }

private:
    static bool wait_readable(int fd, int timeout_ms) {
        pollfd entry{fd, POLLIN, 0};
        return poll(&entry, 1, timeout_ms) == 1;
    }

    void serve() {
        if (!wait_readable(listener_, 15000)) {
            return;
        }
        const int client = accept(listener_, nullptr, nullptr);
        if (client < 0) {
            return;
        }
        std::string head;
        char buffer[16384];
        while (head.find("\r\n\r\n") == std::string::npos && wait_readable(client, 15000)) {
            const ssize_t count = read(client, buffer, sizeof buffer);
            if (count <= 0) {
                break;
            }
            head.append(buffer, static_cast<std::size_t>(count));
        }
        {
            std::lock_guard guard(mutex_);
            connect_line_ = head.substr(0, head.find("\r\n"));
        }
        // "CONNECT localhost:PORT HTTP/1.1": the tunnel always leads to the loopback address.
        std::uint16_t port = 0;
        const auto colon = connect_line_.rfind(':');
        if (colon != std::string::npos) {
            std::from_chars(connect_line_.data() + colon + 1,
                            connect_line_.data() + connect_line_.size(), port);
        }
        const int target = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (port != 0 &&
            connect(target, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
            (void)write(client, established.data(), established.size());
            relay(client, target);
        }
        close(target);
        close(client);
    }

    static void relay(int a, int b) {
        char buffer[16384];
        for (int round = 0; round < 10000; ++round) {
            pollfd entries[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
            if (poll(entries, 2, 15000) <= 0) {
                return;
            }
            for (int i = 0; i < 2; ++i) {
                if ((entries[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                    continue;
                }
                const ssize_t count = read(entries[i].fd, buffer, sizeof buffer);
                if (count <= 0) {
                    return;
                }
                const int to = i == 0 ? b : a;
                if (write(to, buffer, static_cast<std::size_t>(count)) != count) {
                    return;
                }
            }
        }
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::string connect_line_;
};

class SigninHttpTest : public FakeServerSuite {
protected:
    static SigninHttpClient client() {
        return signin_http_client(server_->base_url(), test_support::trusted_test_certificate())
            .value();
    }
};

struct FaultCase {
    const char* name;
    Call call;
    int status;
    std::string body;
    std::string outcome;
    int head_delay_ms = 0;
    int body_stall_ms = 0;
};

TEST_F(SigninHttpTest, EachReplyGivesItsOutcome) {
    const std::vector<FaultCase> cases = {
        {"ticket of 16 bytes", Call::ticket, 200, R"({"ticket":"0123456789abcdef"})",
         "ok 0123456789abcdef"},
        {"ticket of any bytes", Call::ticket, 200, R"({"ticket":"a ticket with spaces & %"})",
         "ok a ticket with spaces & %"},
        {"ticket in a 201 among other members", Call::ticket, 201,
         R"({"x":[1,2],"ticket":"0123456789abcdefXYZ"} )", "ok 0123456789abcdefXYZ"},
        {"ticket of 15 bytes", Call::ticket, 200, R"({"ticket":"0123456789abcde"})", "bad-reply"},
        {"ticket missing", Call::ticket, 200, R"({"tickets":"0123456789abcdef"})", "bad-reply"},
        {"ticket as a number", Call::ticket, 200, R"({"ticket":1234567890123456789})", "bad-reply"},
        {"reply is an array", Call::ticket, 200, R"(["0123456789abcdef"])", "bad-reply"},
        {"204 with an empty body", Call::ticket, 204, "", "bad-reply"},
        {"401", Call::ticket, 401, R"({"ticket":"0123456789abcdef"})", "refused"},
        {"403", Call::ticket, 403, "", "refused"},
        {"400", Call::ticket, 400, R"({"ticket":"0123456789abcdef"})", "unavailable"},
        {"404", Call::ticket, 404, "", "unavailable"},
        {"429", Call::ticket, 429, "", "unavailable"},
        {"500", Call::ticket, 500, "", "unavailable"},
        {"302 is not followed", Call::ticket, 302, "", "unavailable"},
        {"not JSON", Call::ticket, 200, "<html>ok</html>", "bad-reply"},
        {"JSON followed by text", Call::ticket, 200, R"({"ticket":"0123456789abcdef"} x)",
         "bad-reply"},
        {"JSON followed by a NUL byte and text", Call::ticket, 200,
         std::string(R"({"ticket":"0123456789abcdef"})") + std::string("\0garbage", 8),
         "bad-reply"},
        {"two JSON values", Call::ticket, 200, R"({"ticket":"0123456789abcdef"}{})", "bad-reply"},
        {"byte-order mark before JSON", Call::ticket, 200,
         "\xEF\xBB\xBF{\"ticket\":\"0123456789abcdef\"}", "bad-reply"},
        {"head later than the total time-out", Call::ticket, 200,
         R"({"ticket":"0123456789abcdef"})", "unavailable", 9000, 0},
        {"body stalls past its deadline", Call::ticket, 200,
         R"({"ticket":"0123456789abcdef","pad":"................"})", "bad-reply", 0, 9000},
        {"slow body within its deadline", Call::ticket, 200,
         R"({"ticket":"0123456789abcdef","pad":"................"})", "ok 0123456789abcdef", 0,
         500},

        {"session", Call::session, 200, R"({"user":{"id":"u1"},"token":"t","refreshToken":"r"})",
         "ok u1|t|r"},
        {"session with empty tokens", Call::session, 200,
         R"({"user":{"id":"u1","name":"x"},"token":"","refreshToken":""})", "ok u1||"},
        {"session user id empty", Call::session, 200,
         R"({"user":{"id":""},"token":"t","refreshToken":"r"})", "bad-reply"},
        {"session user id a number", Call::session, 200,
         R"({"user":{"id":7},"token":"t","refreshToken":"r"})", "bad-reply"},
        {"session user not an object", Call::session, 200,
         R"({"user":"u1","token":"t","refreshToken":"r"})", "bad-reply"},
        {"session token missing", Call::session, 200, R"({"user":{"id":"u1"},"refreshToken":"r"})",
         "bad-reply"},
        {"session refresh token a number", Call::session, 200,
         R"({"user":{"id":"u1"},"token":"t","refreshToken":5})", "bad-reply"},
        {"session refused", Call::session, 403, "", "refused"},
        {"session 500", Call::session, 500, "", "unavailable"},

        {"refresh", Call::refresh, 200, R"({"token":"t2","refreshToken":"r2"})", "ok t2|r2"},
        {"refresh without refresh token", Call::refresh, 200, R"({"token":"t2"})", "bad-reply"},
        {"refresh with refresh token a number", Call::refresh, 200,
         R"({"token":"t2","refreshToken":2})", "bad-reply"},
        {"refresh token a null", Call::refresh, 200, R"({"token":null,"refreshToken":"r2"})",
         "bad-reply"},
        {"refresh refused", Call::refresh, 401, "", "refused"},
        {"refresh 500", Call::refresh, 500, "", "unavailable"},
    };
    test_support::StderrCapture capture;
    auto http = client();
    for (const auto& c : cases) {
        ScriptedReply reply;
        reply.path = path_of(c.call);
        reply.status = c.status;
        reply.body = c.body;
        reply.head_delay_ms = c.head_delay_ms;
        reply.body_stall_ms = c.body_stall_ms;
        server_->script(reply);
        EXPECT_EQ(run(c.call, http), c.outcome) << c.name;
    }
    const auto log = capture.text();
    for (const auto& secret : {access_token, ticket_text, refresh_text}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << "standard error carries a credential";
    }
}

TEST_F(SigninHttpTest, SendsTheExactRequests) {
    server_->script({"POST", "/api/sso/ticket", 200, R"({"ticket":"0123456789abcdef"})"});
    server_->script({"POST", "/api/sso/client-session", 200,
                     R"({"user":{"id":"u1"},"token":"t","refreshToken":"r"})"});
    server_->script({"POST", "/api/auth/refresh", 200, R"({"token":"t","refreshToken":"r"})"});
    server_->script({"POST", "/api/auth/logout", 200, "{}"});

    test_support::StderrCapture capture;
    auto http = client();
    ASSERT_TRUE(request_ticket(http, access_token));
    ASSERT_TRUE(client_session(http, "  " + ticket_text + " "));
    ASSERT_TRUE(request_refresh(http, refresh_text));
    request_logout(http, refresh_text);
    const auto log = capture.text();

    struct Expected {
        const char* path;
        std::string body;
        std::optional<std::string> authorization;
    };
    const std::vector<Expected> expected = {
        {"/api/sso/ticket", R"({"panel":"zelk-desktop"})", "Bearer " + access_token},
        {"/api/sso/client-session", R"({"ticket":"  )" + ticket_text + R"( "})", std::nullopt},
        {"/api/auth/refresh", R"({"refreshToken":")" + refresh_text + R"("})", std::nullopt},
        {"/api/auth/logout", R"({"everywhere":true,"refreshToken":")" + refresh_text + R"("})",
         std::nullopt},
    };
    const auto requests = server_->requests();
    ASSERT_EQ(requests.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& request = requests.at(i);
        EXPECT_EQ(request.at("method"), "POST") << expected[i].path;
        EXPECT_EQ(request.at("target"), expected[i].path);
        EXPECT_EQ(request.at("body"), expected[i].body) << expected[i].path;
        EXPECT_EQ(header(request, "Content-Type"), "application/json") << expected[i].path;
        EXPECT_EQ(header(request, "User-Agent"), "OrmelDesktop-Signin/0.1.0") << expected[i].path;
        EXPECT_EQ(header(request, "Authorization"), expected[i].authorization) << expected[i].path;
    }
    for (const auto& secret : {access_token, ticket_text, refresh_text}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << "standard error carries a credential";
    }
}

TEST_F(SigninHttpTest, AnAccessTokenThatCannotBeAHeaderIsNeverSent) {
    server_->script({"POST", "/api/sso/ticket", 200, R"({"ticket":"0123456789abcdef"})"});
    auto http = client();
    const std::vector<std::string> tokens = {"tok\nen", "tok\ren", std::string("tok\0en", 6),
                                             "tok\x7f"};
    for (const auto& token : tokens) {
        auto ticket = request_ticket(http, token);
        ASSERT_FALSE(ticket);
        EXPECT_EQ(ticket.error(), ReplyError::unavailable);
    }
    EXPECT_TRUE(server_->requests().empty());
    EXPECT_TRUE(request_ticket(http, "tab\tand space ok")) << "tabs and spaces are header text";
}

TEST_F(SigninHttpTest, LogoutIgnoresWhateverComesBack) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        int body_stall_ms;
    };
    const std::vector<Case> cases = {
        {"200", 200, "{}", 0},
        {"500", 500, "oops", 0},
        {"401", 401, "", 0},
        {"not JSON", 200, "<html>", 0},
        {"stalling body", 200, R"({"long":".........."})", 60000},
    };
    auto http = client();
    for (const auto& c : cases) {
        server_->reset();
        server_->script({"POST", "/api/auth/logout", c.status, c.body, nlohmann::json::object(), 0,
                         c.body_stall_ms});
        request_logout(http, refresh_text);
        EXPECT_EQ(server_->requests().size(), 1u) << c.name;
    }
}

TEST_F(SigninHttpTest, NoServerOrAnUntrustedOneIsUnavailable) {
    auto nobody = signin_http_client("https://localhost:" + std::to_string(closed_port()),
                                     test_support::trusted_test_certificate())
                      .value();
    auto ticket = request_ticket(nobody, access_token);
    ASSERT_FALSE(ticket);
    EXPECT_EQ(ticket.error(), ReplyError::unavailable);
    request_logout(nobody, refresh_text);  // returns all the same

    auto untrusted =
        FakeServer::start_with_certificate(SIGNIN_UNTRUSTED_CERT_FILE, SIGNIN_UNTRUSTED_KEY_FILE);
    ASSERT_TRUE(untrusted) << "the fake server with the untrusted certificate did not start";
    untrusted->script({"POST", "/api/sso/ticket", 200, R"({"ticket":"0123456789abcdef"})"});
    auto http =
        signin_http_client(untrusted->base_url(), test_support::trusted_test_certificate()).value();
    ticket = request_ticket(http, access_token);
    ASSERT_FALSE(ticket);
    EXPECT_EQ(ticket.error(), ReplyError::unavailable);
    EXPECT_TRUE(untrusted->requests().empty()) << "nothing passed the failed handshake";
}

TEST_F(SigninHttpTest, AReplyThroughATunnellingProxyIsReadAsTheServersReply) {
    // The proxy's own "200 Connection established" head is not the server's reply.
    server_->script({"POST", "/api/sso/ticket", 401, ""});
    server_->script({"POST", "/api/sso/client-session", 200,
                     R"({"user":{"id":"u1"},"token":"t","refreshToken":"r"})"});
    struct Case {
        Call call;
        std::string outcome;
    };
    for (const auto& c : {Case{Call::ticket, "refused"}, Case{Call::session, "ok u1|t|r"}}) {
        TunnelProxy proxy;
        std::string outcome;
        {
            test_support::ScopedEnv env;
            env.set("https_proxy", proxy.url());
            env.set("HTTPS_PROXY", std::nullopt);
            env.set("all_proxy", std::nullopt);
            env.set("ALL_PROXY", std::nullopt);
            env.set("no_proxy", std::nullopt);
            env.set("NO_PROXY", std::nullopt);
            auto http = client();
            outcome = run(c.call, http);
        }
        EXPECT_EQ(outcome, c.outcome) << path_of(c.call);
        EXPECT_TRUE(proxy.connect_line().starts_with("CONNECT localhost:"))
            << "the call did not go through the proxy: " << proxy.connect_line();
    }
}

TEST_F(SigninHttpTest, AReplyWhoseFirstHeaderLineIsFoldedHarmsNoLaterCall) {
    // A folded line (one that begins with a space) continues the header before it; as the
    // first line of a head it continues nothing. The client makes its later calls as usual.
    const std::string folded = " X-Folded: first\r\nX-Plain: second\r\n";
    auto http = client();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        server_->script({"POST", "/api/sso/ticket", 200, R"({"ticket":"0123456789abcdef"})"});
        EXPECT_EQ(run(Call::ticket, http), "ok 0123456789abcdef");
        ScriptedReply reply{"POST", "/api/sso/client-session", 200,
                            R"({"user":{"id":"u1"},"token":"t","refreshToken":"r"})"};
        reply.raw_head = folded;
        server_->script(reply);
        const std::string outcome = run(Call::session, http);
        EXPECT_TRUE(outcome == "ok u1|t|r" || outcome == "unavailable") << outcome;
        server_->script(
            {"POST", "/api/auth/refresh", 200, R"({"token":"t2","refreshToken":"r2"})"});
        EXPECT_EQ(run(Call::refresh, http), "ok t2|r2");
    }
    EXPECT_EQ(server_->requests().size(), 9u);
}

TEST_F(SigninHttpTest, TheFallbackClientSendsNoUserAgent) {
    auto fallback = SigninHttpClient::build(
        fallback_client_settings(server_->base_url(), test_support::trusted_test_certificate()));
    ASSERT_TRUE(fallback);
    server_->script({"POST", "/api/sso/ticket", 200, R"({"ticket":"0123456789abcdef"})"});
    EXPECT_TRUE(request_ticket(*fallback, access_token));
    const auto requests = server_->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(header(requests.at(0), "User-Agent"), std::nullopt);
}

// A head 9 s late is past the standard client's 8 s (see EachReplyGivesItsOutcome), but well
// within the fallback client's 30 s.
TEST_F(SigninHttpTest, TheFallbackClientWaitsPastTheStandardTimeout) {
    auto fallback = SigninHttpClient::build(
        fallback_client_settings(server_->base_url(), test_support::trusted_test_certificate()));
    ASSERT_TRUE(fallback);
    ScriptedReply reply{"POST", "/api/sso/ticket", 200, R"({"ticket":"0123456789abcdef"})"};
    reply.head_delay_ms = 9000;
    server_->script(reply);
    EXPECT_EQ(run(Call::ticket, *fallback), "ok 0123456789abcdef");
}

// Runs the stalled name-lookup worker in a new network and mount namespace whose
// /etc/resolv.conf names the addresses; its exit status, or -1 when it could not be started.
int run_with_stalled_name_servers(const std::filesystem::path& output,
                                  const std::vector<std::string>& addresses) {
    test_support::TempDir resolv_dir;
    const auto resolv = resolv_dir.path() / "resolv.conf";
    {
        std::ofstream file(resolv);
        for (const auto& address : addresses) {
            file << "nameserver " << address << "\n";
        }
    }
    std::vector<std::string> arguments = {
        "unshare",
        "--net",
        "--mount",
        "--",
        "sh",
        "-c",
        R"(ip link set lo up && mount --bind "$0" /etc/resolv.conf && exec "$@")",
        resolv.string(),
        SIGNIN_STALLED_DNS_WORKER,
        output.string(),
        "signin.stalled-lookup.test"};
    arguments.insert(arguments.end(), addresses.begin(), addresses.end());
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "unshare", nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

bool can_make_namespaces() {
    return geteuid() == 0 && std::system("unshare --net --mount true 2>/dev/null") == 0;
}

// The resolver retries each name server in turn (5 s, twice, per server here), far past the
// client's time-outs: each call must still end, unavailable, within its total time-out.
TEST(SigninHttpNameLookup, NameServersThatNeverAnswerEndEachCallWithinItsTimeout) {
    if (!can_make_namespaces()) {
        GTEST_SKIP() << "needs root to make a network and mount namespace";
    }
    const auto total_timeout = standard_client_settings("").total_timeout;
    for (const std::vector<std::string>& servers :
         {std::vector<std::string>{"127.0.0.2"},
          std::vector<std::string>{"127.0.0.2", "127.0.0.3", "127.0.0.4"}}) {
        SCOPED_TRACE(std::to_string(servers.size()) + " name servers");
        test_support::TempDir temp;
        const auto output = temp.path() / "calls";
        ASSERT_EQ(run_with_stalled_name_servers(output, servers), 0);
        std::istringstream lines(test_support::read_file(output).value_or(""));
        std::vector<std::string> names;
        for (std::string name, outcome; lines >> name >> outcome;) {
            long long took_ms = 0;
            lines >> took_ms;
            names.push_back(name);
            EXPECT_EQ(outcome, name == "logout" ? "ended" : "unavailable") << name;
            EXPECT_LT(std::chrono::milliseconds(took_ms), total_timeout) << name;
            std::printf("stalled name lookup, %zu name servers: %s took %lld ms\n", servers.size(),
                        name.c_str(), took_ms);
        }
        EXPECT_EQ(names, (std::vector<std::string>{"ticket", "session", "refresh", "logout"}));
    }
}

}  // namespace
}  // namespace solvane::signin
