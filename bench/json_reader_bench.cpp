// The command arguments reader against the JSON library's parser on what the transport reads:
// the body of an installer piece (a mebibyte as base64, about 1.4 MB of JSON) and a small
// arguments object of the usual kind. Compare the pairs' times.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <string_view>

#include "json_reader.hpp"

namespace {

constexpr std::size_t max_depth = 512;

const std::string& piece_body() {
    static const std::string text = [] {
        constexpr std::string_view alphabet =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string data(4 * ((std::size_t{1} << 20) / 3 + 1), '=');
        std::mt19937_64 random(42);
        for (std::size_t i = 0; i + 2 < data.size(); ++i) {
            data[i] = alphabet[random() % alphabet.size()];
        }
        return R"({"data":")" + data + R"("})";
    }();
    return text;
}

const std::string small_arguments =
    R"({"label":"main","title":"Übersicht — Ormel","options":{"width":1200,"height":800,)"
    R"("resizable":true,"scale":1.25},"ids":[1,2,3,-4],"note":"line\nbreak \u00e9"})";

void library(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        auto value = nlohmann::json::parse(text, nullptr, false);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void reader(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        auto value = framework::detail::read_json(text, max_depth);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_LibraryPieceBody(benchmark::State& state) {
    library(state, piece_body());
}
void BM_ReaderPieceBody(benchmark::State& state) {
    reader(state, piece_body());
}
void BM_LibrarySmallArguments(benchmark::State& state) {
    library(state, small_arguments);
}
void BM_ReaderSmallArguments(benchmark::State& state) {
    reader(state, small_arguments);
}

BENCHMARK(BM_LibraryPieceBody)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderPieceBody)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibrarySmallArguments);
BENCHMARK(BM_ReaderSmallArguments);

}  // namespace
