// The installer piece decoder against OpenSSL's EVP_DecodeBlock on the same 64 MiB of base64
// (48 MiB of bytes). The goal is a decoder at least as fast: compare the two bytes_per_second.
// The table path alone is measured beside them. Another run decodes the same text broken into
// 76-column lines, which EVP_DecodeBlock refuses. Each vector path this processor has also
// decodes one installer piece (1 MiB of bytes), the size the shell decodes at a time.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "update/chunk_data.hpp"

namespace {

constexpr std::size_t decoded_size = 48u << 20;

std::string encode(const std::vector<std::uint8_t>& bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                        static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(written));
    return text;
}

const std::string& input() {
    static const std::string text = [] {
        std::vector<std::uint8_t> bytes(decoded_size);
        std::mt19937_64 random(42);
        for (auto& byte : bytes) {
            byte = static_cast<std::uint8_t>(random());
        }
        return encode(bytes);
    }();
    return text;
}

const std::string& input_with_lines() {
    static const std::string text = [] {
        std::string lines;
        const std::string& plain = input();
        lines.reserve(plain.size() + plain.size() / 38);
        for (std::size_t at = 0; at < plain.size(); at += 76) {
            lines.append(plain, at, 76);
            lines += "\r\n";
        }
        return lines;
    }();
    return text;
}

void count(benchmark::State& state, const std::string& text) {
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

using Decoder = decltype(&solvane::shell::decode_chunk_data);

void BM_Decode(benchmark::State& state, Decoder decoder, const std::string& (*text_of)()) {
    const std::string& text = text_of();
    for (auto _ : state) {
        auto bytes = decoder(text);
        benchmark::DoNotOptimize(bytes);
    }
    count(state, text);
}

void BM_EvpDecodeBlock(benchmark::State& state) {
    const std::string& text = input();
    for (auto _ : state) {
        // Allocated like the shell's output, so both sides pay for their buffer.
        std::vector<std::uint8_t> bytes(3 * (text.size() / 4) + 3);
        const int written =
            EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
        benchmark::DoNotOptimize(written);
        benchmark::DoNotOptimize(bytes);
    }
    count(state, text);
}

const std::string& one_piece() {
    static const std::string text = input().substr(0, std::size_t{4} * ((1U << 20) / 3));
    return text;
}

void BM_DecodePiece(benchmark::State& state, solvane::shell::ChunkDecoderPath path) {
    if (!solvane::shell::chunk_decoder_path_available(path)) {
        state.SkipWithError("this processor lacks the path");
        return;
    }
    const std::string& text = one_piece();
    for (auto _ : state) {
        auto bytes = solvane::shell::decode_chunk_data_by(text, path);
        benchmark::DoNotOptimize(bytes);
    }
    count(state, text);
}

BENCHMARK_CAPTURE(BM_DecodePiece, Table, solvane::shell::ChunkDecoderPath::table)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodePiece, Avx2, solvane::shell::ChunkDecoderPath::avx2)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodePiece, Avx512, solvane::shell::ChunkDecoderPath::avx512)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Decode, DecodeChunkData, solvane::shell::decode_chunk_data, input)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, DecodeChunkDataByTable, solvane::shell::decode_chunk_data_by_table,
                  input)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvpDecodeBlock)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, DecodeChunkDataWithLineBreaks, solvane::shell::decode_chunk_data,
                  input_with_lines)
    ->Unit(benchmark::kMillisecond);

}  // namespace
