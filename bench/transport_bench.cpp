// The command transport's round trip against a bare custom scheme, in the same webview and run:
// an inline command that answers at once, and a scheme handler that answers at once. Prints
// both medians (microseconds per round trip) and their ratio; the goal is a ratio of at most
// 1.2. Needs an X display: bash tools/test-session.sh build/<dir>/bench/transport_bench
#include <cstdio>
#include <string>

#include "bench_context.hpp"
#include "embedded/transport_bench_page_br.hpp"
#include "framework/command.hpp"

namespace {

using json = nlohmann::json;
using namespace std::string_view_literals;

constexpr std::array commands{"bench_noop"sv, "bench_done"sv};

bool handle(framework::CommandCall& call) {
    if (call.command() == "bench_noop") {
        call.resolve(nullptr);
        return true;
    }
    if (call.command() == "bench_done") {
        const json& results = std::get<json>(call.args());
        const double ours = results.value("framework_us", 0.0);
        const double bare = results.value("bare_us", 0.0);
        std::printf("transport round trip, median of %d batches of %d calls:\n",
                    results.value("batches", 0), results.value("size", 0));
        std::printf("  framework command  %8.1f us\n", ours);
        std::printf("  bare scheme        %8.1f us\n", bare);
        std::printf("  ratio              %8.2f   (goal <= 1.20)\n", bare > 0 ? ours / bare : 0.0);
        std::fflush(stdout);
        call.resolve(nullptr);
        call.app().exit(0);
        return true;
    }
    return false;
}

}  // namespace

int main() {
    framework::AppBuilder builder;
    const auto& page = solvane::embedded::transport_bench_page_br;
    builder
        .context(solvane::bench::bench_context(
            "org.example.transportbench", "/transport_bench.html",
            std::span<const std::uint8_t>(page.data(), page.size()), commands))
        .invoke_handler(handle)
        .uri_scheme("bench",
                    [](const framework::SchemeRequest& request) {
                        return solvane::bench::bare_reply(request, "null");
                    })
        .setup([](const framework::ShellHandle& app) {
            return solvane::bench::open_bench_window(app, "transport bench",
                                                     "transport_bench.html");
        });
    return solvane::bench::run_bench(builder);
}
