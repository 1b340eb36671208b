// The piece decoder against a plain reading of its rules, one character at a time, and its
// vector path against its table path.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "update/chunk_data.hpp"

namespace {

// Gives nullopt only for a character outside the alphabet that comes before any '='. Leftover bits
// are dropped without complaint, so "A" alone decodes to an empty vector.
std::optional<std::vector<std::uint8_t>> reference_decode(std::string_view data) {
    std::vector<std::uint8_t> bytes;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const char c : data) {
        int value = -1;
        if (c >= 'A' && c <= 'Z') {
            value = c - 'A';
        } else if (c >= 'a' && c <= 'z') {
            value = c - 'a' + 26;
        } else if (c >= '0' && c <= '9') {
            value = c - '0' + 52;
        } else if (c == '+') {
            value = 62;
        } else if (c == '/') {
            value = 63;
        } else if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
            continue;
        } else if (c == '=') {
            // The first '=' ends the reading: whatever follows, even an invalid character, is not
            // looked at.
            break;
        } else {
            return std::nullopt;
        }
        buffer = ((buffer << 6) | static_cast<std::uint32_t>(value)) & 0xFFFFFF;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>(buffer >> bits));
        }
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto decoded = solvane::shell::decode_chunk_data(text);
    const auto expected = reference_decode(text);
    // Refusals must agree first; only then are both results dereferenced.
    if (decoded.has_value() != expected.has_value() ||
        (decoded && !std::ranges::equal(*decoded, *expected))) {
        std::abort();
    }
    const auto by_table = solvane::shell::decode_chunk_data_by_table(text);
    if (by_table.has_value() != decoded.has_value() || (by_table && *by_table != *decoded)) {
        std::abort();
    }
    return 0;
}
