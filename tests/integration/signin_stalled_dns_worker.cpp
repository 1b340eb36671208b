// Makes each sign-in call once against a host whose name servers never answer. It runs in a
// network and mount namespace of its own, made by the caller, whose /etc/resolv.conf names the
// given loopback addresses; it binds a UDP socket on port 53 of each, reads nothing and sends
// nothing, so every query waits for the resolver's own time-out.
//
// usage: signin_stalled_dns_worker OUTPUT HOST ADDRESS...
// OUTPUT gets one line per call: its name, its outcome and its duration in milliseconds.
// Exit status: 0 when every call was made, 2 when a name server could not be set up, 3 when no
// client could be built.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "signin/http_client.hpp"
#include "signin/signin_error.hpp"

namespace {

namespace lib = ::solvane::signin;

// A UDP socket on ADDRESS:53 that takes every query and never answers.
int stalled_name_server(const char* address) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(53);
    if (fd < 0 || inet_pton(AF_INET, address, &bound.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0) {
        return -1;
    }
    return fd;
}

// "ok", or the word of the call's error.
template <typename Value>
std::string outcome_of(const std::expected<Value, lib::ReplyError>& reply) {
    return reply ? "ok" : std::string(lib::signin_error_word(lib::to_signin_error(reply.error())));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s OUTPUT HOST ADDRESS...\n", argv[0]);
        return 2;
    }
    std::vector<int> servers;
    for (int i = 3; i < argc; ++i) {
        const int fd = stalled_name_server(argv[i]);
        if (fd < 0) {
            std::perror(argv[i]);
            return 2;
        }
        servers.push_back(fd);
    }
    const std::string base = std::string("https://") + argv[2];
    using Call = std::function<std::string(lib::SigninHttpClient&)>;
    const std::vector<std::pair<const char*, Call>> calls = {
        {"ticket", [](auto& client) { return outcome_of(lib::request_ticket(client, "access")); }},
        {"session",
         [](auto& client) {
             return outcome_of(lib::client_session(client, "ticket-0123456789abcdef"));
         }},
        {"refresh",
         [](auto& client) { return outcome_of(lib::request_refresh(client, "refresh")); }},
        // The logout reports nothing but its end.
        {"logout",
         [](auto& client) {
             lib::request_logout(client, "refresh");
             return std::string("ended");
         }},
    };
    std::ofstream output(argv[1]);
    for (const auto& [name, call] : calls) {
        auto client = lib::signin_http_client(base);
        if (!client) {
            return 3;
        }
        const auto started = std::chrono::steady_clock::now();
        const auto outcome = call(*client);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        output << name << ' ' << outcome << ' ' << took.count() << '\n' << std::flush;
    }
    for (const int fd : servers) {
        close(fd);
    }
    return 0;
}
