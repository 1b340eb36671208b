// urlkit parsing cost on the addresses the shell handles on each command call's admission check.

#include <benchmark/benchmark.h>

#include <string_view>

#include "urlkit/url.hpp"

namespace {

constexpr std::string_view panel_url =
    "https://www.ormel.example/panel/library?tab=recent&sort=played&page=2#top";

void BM_ParsePanelUrl(benchmark::State& state) {
    for (auto _ : state) {
        auto url = urlkit::parse(panel_url);
        benchmark::DoNotOptimize(url);
    }
}
BENCHMARK(BM_ParsePanelUrl);

void BM_ParsePanelUrlAndOrigin(benchmark::State& state) {
    for (auto _ : state) {
        auto origin = urlkit::parse(panel_url)->origin();
        benchmark::DoNotOptimize(origin);
    }
}
BENCHMARK(BM_ParsePanelUrlAndOrigin);

void BM_ParseRelativeToPanel(benchmark::State& state) {
    const auto base = urlkit::parse(panel_url);
    for (auto _ : state) {
        auto url = urlkit::parse("../store/item?id=42", *base);
        benchmark::DoNotOptimize(url);
    }
}
BENCHMARK(BM_ParseRelativeToPanel);

// A non-ASCII host goes through ICU's UTS 46 processing instead of the ASCII fast path.
void BM_ParseInternationalHost(benchmark::State& state) {
    for (auto _ : state) {
        auto url = urlkit::parse("https://bücher.ormel.example/panel?q=1");
        benchmark::DoNotOptimize(url);
    }
}
BENCHMARK(BM_ParseInternationalHost);

}  // namespace

BENCHMARK_MAIN();
