// The installer hand-over from a page: 64 MiB in 1 MiB pieces through the shell's
// ormel_update_begin and ormel_update_chunk, against a bare scheme that reads the same
// payloads whole and answers null, in the same webview and run. Prints both times, their
// throughput ratio (bare time / hand-over time; the goal is at least 0.85) and how long the
// pieces held the UI thread (median, 99th percentile, longest). Writes
// TMPDIR/ormel-update/bench.AppImage. Needs an X display: bash tools/test-session.sh
// build/<dir>/bench/update_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_context.hpp"
#include "dispatch.hpp"
#include "embedded/update_bench_page_br.hpp"
#include "framework/command.hpp"
#include "update/update_slot.hpp"

namespace {

using json = nlohmann::json;
using namespace std::string_view_literals;

constexpr std::array commands{"ormel_update_begin"sv, "ormel_update_chunk"sv, "bench_done"sv};

// How long each ormel_update_chunk call kept the UI thread, in microseconds.
std::vector<double> chunk_holds_us;

bool handle(framework::CommandCall& call) {
    if (call.command() == "ormel_update_chunk") {
        const auto start = std::chrono::steady_clock::now();
        const bool handled = solvane::shell::dispatch_command(call);
        const std::chrono::duration<double, std::micro> held =
            std::chrono::steady_clock::now() - start;
        chunk_holds_us.push_back(held.count());
        return handled;
    }
    if (call.command() == "bench_done") {
        const json& results = std::get<json>(call.args());
        if (results.contains("error")) {
            std::fprintf(stderr, "the bench page failed: %s\n",
                         results["error"].get<std::string>().c_str());
            call.resolve(nullptr);
            (void)call.app().exit(1);
            return true;
        }
        const double ours = results.value("handover_ms", 0.0);
        const double bare = results.value("bare_ms", 0.0);
        std::printf("hand-over of %d MiB in 1 MiB pieces, best of %d runs:\n",
                    results.value("mib", 0), results.value("runs", 0));
        std::printf("  shell hand-over    %8.1f ms (%d progress events seen)\n", ours,
                    results.value("events", 0));
        std::printf("  bare scheme        %8.1f ms\n", bare);
        std::printf("  ratio              %8.2f   (bare / hand-over; goal >= 0.85)\n",
                    ours > 0 ? bare / ours : 0.0);
        std::ranges::sort(chunk_holds_us);
        const auto hold_ms = [](double share) {
            return chunk_holds_us.empty()
                       ? 0.0
                       : chunk_holds_us[static_cast<std::size_t>(
                             share * static_cast<double>(chunk_holds_us.size() - 1))] /
                             1000.0;
        };
        std::printf("  UI hold per piece  %8.2f ms median, %.2f ms p99, %.2f ms longest\n",
                    hold_ms(0.5), hold_ms(0.99), hold_ms(1.0));
        std::printf("  page's JSON text   %8.2f ms (one piece's arguments, written alone)\n",
                    results.value("stringify_ms", 0.0));
        std::fflush(stdout);
        call.resolve(nullptr);
        (void)call.app().exit(0);
        return true;
    }
    return solvane::shell::dispatch_command(call);
}

}  // namespace

int main() {
    const auto& page = solvane::embedded::update_bench_page_br;
    framework::AppBuilder builder;
    builder
        .context(solvane::bench::bench_context(
            "org.example.updatebench", "/update_bench.html",
            std::span<const std::uint8_t>(page.data(), page.size()), commands))
        .invoke_handler(handle)
        .uri_scheme("bench",
                    [](const framework::SchemeRequest& request) {
                        return solvane::bench::bare_reply(request, "null");
                    })
        .setup([](const framework::ShellHandle& app) {
            app.manage(solvane::shell::UpdateSlot{});
            return solvane::bench::open_bench_window(app, "update bench",
                                                     framework::EmbeddedPage{"update_bench.html"});
        });
    return solvane::bench::run_bench(builder);
}
