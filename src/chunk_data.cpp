#include "chunk_data.hpp"

#include <array>
#include <cstddef>

namespace solvane::shell {
namespace {

// What one input byte means: its 6-bit value, or one of the marks below (high bits set, so
// that one test on four ORed entries tells whether a quantum needs the careful path).
constexpr std::uint8_t skip = 0x40;
constexpr std::uint8_t end = 0x80;
constexpr std::uint8_t bad = 0xC0;

constexpr std::array<std::uint8_t, 256> make_table() {
    std::array<std::uint8_t, 256> table{};
    table.fill(bad);
    std::uint8_t value = 0;
    for (char c = 'A'; c <= 'Z'; ++c) {
        table[static_cast<unsigned char>(c)] = value++;
    }
    for (char c = 'a'; c <= 'z'; ++c) {
        table[static_cast<unsigned char>(c)] = value++;
    }
    for (char c = '0'; c <= '9'; ++c) {
        table[static_cast<unsigned char>(c)] = value++;
    }
    table['+'] = 62;
    table['/'] = 63;
    for (const char c : {'\t', '\n', '\r', ' '}) {
        table[static_cast<unsigned char>(c)] = skip;
    }
    table['='] = end;
    return table;
}

constexpr std::array<std::uint8_t, 256> meaning = make_table();

}  // namespace

std::expected<std::vector<std::uint8_t>, BadChunkData> decode_chunk_data(std::string_view data) {
    const auto* in = reinterpret_cast<const unsigned char*>(data.data());
    const std::size_t size = data.size();
    std::vector<std::uint8_t> bytes(3 * (size / 4) + 3);
    std::uint8_t* out = bytes.data();

    std::uint32_t buffer = 0;  // bits waiting, at the low end
    unsigned waiting = 0;      // characters in `buffer` since the last whole quantum (0 to 3)
    std::size_t i = 0;
    while (i < size) {
        // Whole quanta of four plain characters, three bytes each.
        if (waiting == 0) {
            while (i + 4 <= size) {
                const std::uint32_t a = meaning[in[i]];
                const std::uint32_t b = meaning[in[i + 1]];
                const std::uint32_t c = meaning[in[i + 2]];
                const std::uint32_t d = meaning[in[i + 3]];
                if (((a | b | c | d) & 0xC0u) != 0) {
                    break;
                }
                const std::uint32_t quantum = (a << 18) | (b << 12) | (c << 6) | d;
                out[0] = static_cast<std::uint8_t>(quantum >> 16);
                out[1] = static_cast<std::uint8_t>(quantum >> 8);
                out[2] = static_cast<std::uint8_t>(quantum);
                out += 3;
                i += 4;
            }
            if (i >= size) {
                break;
            }
        }
        // One character at a time until the quantum is whole again.
        const std::uint8_t value = meaning[in[i++]];
        if (value == skip) {
            continue;
        }
        if (value == end) {
            break;
        }
        if (value == bad) {
            return std::unexpected(BadChunkData{});
        }
        buffer = (buffer << 6) | value;
        ++waiting;
        if (waiting == 4) {
            out[0] = static_cast<std::uint8_t>(buffer >> 16);
            out[1] = static_cast<std::uint8_t>(buffer >> 8);
            out[2] = static_cast<std::uint8_t>(buffer);
            out += 3;
            buffer = 0;
            waiting = 0;
        }
    }
    // A last group of two or three characters still holds one or two whole bytes.
    if (waiting == 2) {
        *out++ = static_cast<std::uint8_t>(buffer >> 4);
    } else if (waiting == 3) {
        *out++ = static_cast<std::uint8_t>(buffer >> 10);
        *out++ = static_cast<std::uint8_t>(buffer >> 2);
    }
    bytes.resize(static_cast<std::size_t>(out - bytes.data()));
    return bytes;
}

}  // namespace solvane::shell
