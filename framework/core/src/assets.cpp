#include "framework/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

#include "textkit/ascii.hpp"

namespace framework {

namespace {

// Decompresses a whole stored asset. Nothing when the stream is corrupt or truncated.
std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stored) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (state == nullptr) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    std::array<std::uint8_t, std::size_t{16} * 1024> chunk{};
    std::size_t available_in = stored.size();
    const std::uint8_t* next_in = stored.data();
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        std::size_t available_out = chunk.size();
        std::uint8_t* next_out = chunk.data();
        result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                               &next_out, nullptr);
        out.insert(out.end(), chunk.data(), next_out);
    }
    BrotliDecoderDestroyInstance(state);
    // NEEDS_MORE_INPUT here means the stored stream ended early; trailing bytes after a
    // finished stream are a corrupt entry too.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) {
        return std::nullopt;
    }
    return out;
}

bool ends_with_ci(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) {
        return false;
    }
    return textkit::equals_ignoring_ascii_case(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace

AssetTable::AssetTable(std::vector<EmbeddedAsset> assets) : assets_(std::move(assets)) {
    std::ranges::sort(assets_, {}, &EmbeddedAsset::path);
}

std::optional<std::span<const std::uint8_t>> AssetTable::stored(std::string_view path) const {
    const auto it = std::ranges::lower_bound(assets_, path, {}, &EmbeddedAsset::path);
    if (it == assets_.end() || it->path != path) {
        return std::nullopt;
    }
    return it->brotli;
}

std::optional<std::vector<std::uint8_t>> AssetTable::get(std::string_view path) const {
    const auto bytes = stored(path);
    if (!bytes) {
        return std::nullopt;
    }
    return brotli_decode(*bytes);
}

std::string_view mime_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> types{{
        {".html", "text/html"},
        {".htm", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/vnd.microsoft.icon"},
        {".wasm", "application/wasm"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".txt", "text/plain"},
    }};
    for (const auto& [extension, type] : types) {
        if (ends_with_ci(path, extension)) {
            return type;
        }
    }
    return "application/octet-stream";
}

}  // namespace framework
