// One admission check against the shell's grant table: a lookup by name and a walk over the
// command's four entries.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "context/access.hpp"
#include "framework/acl.hpp"
#include "urlkit/url.hpp"

namespace {

const framework::CommandGrantTable& table() {
    static const framework::CommandGrantTable granted = [] {
        const solvane::context::GrantHosts hosts{"www.ormel.example", "play.ormel.example",
                                                 "ormel.example"};
        auto grant = solvane::context::build_grant_table(hosts, solvane::context::all_catalogs());
        if (!grant) {
            std::abort();
        }
        return std::move(grant->granted);
    }();
    return granted;
}

framework::CallingPage page(const char* url) {
    auto parsed = urlkit::parse(url);
    if (!parsed) {
        std::abort();
    }
    return {.is_local = false, .url = *parsed};
}

// The common case: the panel page in the main window, admitted by the first remote entry.
void BM_AdmitPanelPage(benchmark::State& state) {
    const auto& granted = table();
    const auto calling = page("https://www.ormel.example/app/solvane?standalone=1&sv=1.0.0.2");
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            framework::admits(granted, "plugin:window|is_visible", calling, "main", "main"));
    }
}
BENCHMARK(BM_AdmitPanelPage);

// The slowest refusal: every entry is walked and every label pattern tried.
void BM_RefuseUnlistedWindow(benchmark::State& state) {
    const auto& granted = table();
    const auto calling = page("https://a.b.ormel.example/x");
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            framework::admits(granted, "ormel_window_ctl", calling, "ormel-game", "ormel-game"));
    }
}
BENCHMARK(BM_RefuseUnlistedWindow);

}  // namespace
