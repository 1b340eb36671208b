#include "chunk_data.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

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

// The fast path's tables: a character's 6 bits already at their place in a quantum of 24 bits,
// or a bit above those 24 for any character that is not one of the 64.
constexpr std::uint32_t not_plain = 1u << 24;

constexpr std::array<std::uint32_t, 256> shifted_table(unsigned shift) {
    std::array<std::uint32_t, 256> table{};
    for (std::size_t c = 0; c < table.size(); ++c) {
        table[c] = meaning[c] < 64 ? std::uint32_t{meaning[c]} << shift : not_plain;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> first = shifted_table(18);
constexpr std::array<std::uint32_t, 256> second = shifted_table(12);
constexpr std::array<std::uint32_t, 256> third = shifted_table(6);
constexpr std::array<std::uint32_t, 256> fourth = shifted_table(0);

// Writes the quantum's three bytes with one four-byte store; the fourth byte is overwritten
// by the next quantum or cut off at the end (the output buffer has room for it).
void store_quantum(std::uint8_t* out, std::uint32_t quantum) {
    std::uint32_t big_endian = quantum << 8;
    if constexpr (std::endian::native == std::endian::little) {
        big_endian = std::byteswap(big_endian);
    }
    std::memcpy(out, &big_endian, sizeof big_endian);
}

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
                const std::uint32_t quantum =
                    first[in[i]] | second[in[i + 1]] | third[in[i + 2]] | fourth[in[i + 3]];
                if (quantum >= not_plain) {
                    break;
                }
                store_quantum(out, quantum);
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
