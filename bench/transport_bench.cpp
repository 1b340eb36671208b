// The command transport's round trip against a bare custom scheme, in the same webview and run:
// an inline command that answers at once, and a scheme handler that answers at once, timed call
// by call in alternating rounds. Measured twice: while the page is settled, and while a
// navigation it started is pending (towards a loopback listener that never answers). Prints each
// side's median, 99th percentile and mean (microseconds per round trip) and the ratios; the goal
// is a ratio of at most 1.05. Needs an X display:
//   bash tools/test-session.sh build/<dir>/bench/transport_bench [rounds=10&size=200]
#include <asio/ip/tcp.hpp>
#include <asio/read_until.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "bench_context.hpp"
#include "embedded/transport_bench_page.hpp"
#include "framework/command.hpp"

namespace {

using json = nlohmann::json;
using namespace std::string_view_literals;

constexpr std::array commands{"bench_noop"sv, "bench_held_address"sv, "bench_done"sv};

// Takes connections into its backlog and never reads them: a navigation to it stays pending.
struct SilentListener {
    asio::io_context context;
    asio::ip::tcp::acceptor acceptor{context,
                                     asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0)};

    std::string address() const {
        return "http://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port()) + "/";
    }
};

SilentListener* held_navigation = nullptr;

// Serves the bench page on loopback over plain HTTP, cross-origin isolated: only then does the
// page's clock tick finely enough (tens of microseconds) to time one round trip, and the engine
// heeds the isolation headers on HTTP answers only.
class PageServer {
public:
    explicit PageServer(std::string_view html)
        : reply_(
              "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
              "Cross-Origin-Opener-Policy: same-origin\r\n"
              "Cross-Origin-Embedder-Policy: require-corp\r\nCache-Control: no-store\r\n"
              "Connection: close\r\nContent-Length: " +
              std::to_string(html.size()) + "\r\n\r\n" + std::string(html)),
          thread_([this] { serve(); }) {}
    ~PageServer() {
        // A connection of its own wakes the accept, and the server sees it should end.
        ending_ = true;
        asio::ip::tcp::socket wake(context_);
        asio::error_code ignored;
        wake.connect(acceptor_.local_endpoint(), ignored);
        thread_.join();
    }
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    std::string address() const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/transport_bench.html";
    }

private:
    void serve() {
        for (;;) {
            asio::error_code failed;
            asio::ip::tcp::socket socket = acceptor_.accept(failed);
            if (failed || ending_) {
                return;
            }
            std::string request;
            asio::read_until(socket, asio::dynamic_buffer(request), "\r\n\r\n", failed);
            if (!failed) {
                asio::write(socket, asio::buffer(reply_), failed);
            }
        }
    }

    std::string reply_;
    asio::io_context context_;
    asio::ip::tcp::acceptor acceptor_{context_,
                                      asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
    unsigned short port_ = acceptor_.local_endpoint().port();
    std::atomic<bool> ending_ = false;
    std::thread thread_;
};

void print_pair(const char* title, const json& ours, const json& bare) {
    std::printf("%s\n", title);
    std::printf("  %-18s %10s %10s %10s\n", "", "median", "p99", "mean");
    const auto row = [](const char* name, const json& side) {
        std::printf("  %-18s %7.1f us %7.1f us %7.1f us\n", name, side.value("median", 0.0),
                    side.value("p99", 0.0), side.value("mean", 0.0));
    };
    row("framework command", ours);
    row("bare scheme", bare);
    const auto ratio = [&](const char* key) {
        const double theirs = bare.value(key, 0.0);
        return theirs > 0 ? ours.value(key, 0.0) / theirs : 0.0;
    };
    std::printf("  %-18s %10.3f %10.3f %10.3f   (goal <= 1.05)\n", "ratio", ratio("median"),
                ratio("p99"), ratio("mean"));
}

bool handle(framework::CommandCall& call) {
    if (call.command() == "bench_noop") {
        call.resolve(nullptr);
        return true;
    }
    if (call.command() == "bench_held_address") {
        call.resolve(held_navigation->address());
        return true;
    }
    if (call.command() == "bench_done") {
        const json& results = std::get<json>(call.args());
        std::printf("transport round trip, %d rounds of %d calls a side (clock step %.1f us%s):\n",
                    results.value("rounds", 0), results.value("size", 0),
                    results.value("tick_us", 0.0),
                    results.value("isolated", false) ? ", isolated" : "");
        print_pair("settled page", results["settled"], results["bare_settled"]);
        print_pair("navigation pending (bare fetch with keepalive)", results["pending"],
                   results["bare_pending"]);
        std::printf("document still shown: %s\n", results.value("still_here", "").c_str());
        std::fflush(stdout);
        call.resolve(nullptr);
        (void)call.app().exit(0);
        return true;
    }
    return false;
}

}  // namespace

// An argument, such as "rounds=30&size=500", is the bench page's query. A loopback socket that
// cannot be opened throws: the benchmark then ends with the runtime's report.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
    const std::string query = argc > 1 ? std::string("?") + argv[1] : std::string();
    SilentListener listener;
    held_navigation = &listener;
    framework::AppBuilder builder;
    const auto& page = solvane::embedded::transport_bench_page;
    PageServer server(std::string_view(reinterpret_cast<const char*>(page.data()), page.size()));
    builder
        .context(solvane::bench::bench_context("org.example.transportbench",
                                               "/transport_bench.html", {}, commands,
                                               {"http://127.0.0.1"}))
        .invoke_handler(handle)
        .uri_scheme("bench",
                    [](const framework::SchemeRequest& request) {
                        if (request.uri.ends_with("/failed")) {
                            std::fprintf(stderr, "the bench page failed: %.*s\n",
                                         static_cast<int>(request.body.size()),
                                         reinterpret_cast<const char*>(request.body.data()));
                            std::exit(1);
                        }
                        return solvane::bench::bare_reply(request, "null");
                    })
        .setup([&server, &query](const framework::ShellHandle& app) {
            return solvane::bench::open_bench_window(
                app, "transport bench", framework::ExternalUrl{server.address() + query});
        });
    return solvane::bench::run_bench(builder);
}
