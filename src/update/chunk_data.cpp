#include "update/chunk_data.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define SOLVANE_CHUNK_DATA_AVX2 1
#endif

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

// Decodes whole blocks of 32 characters of the 64 into 24 bytes each, from the start of `in`,
// and stops before the first block that holds any other byte: the count of characters decoded.
using BlockDecoder = std::size_t (*)(const unsigned char* in, std::size_t size, std::uint8_t* out);

std::size_t no_blocks(const unsigned char*, std::size_t, std::uint8_t*) {
    return 0;
}

#ifdef SOLVANE_CHUNK_DATA_AVX2
#define SOLVANE_AVX2 __attribute__((target("avx2")))

// The bytes of `c` from `low` to `high`, all bits set.
SOLVANE_AVX2 __m256i in_range(__m256i c, char low, char high) {
    return _mm256_and_si256(_mm256_cmpgt_epi8(c, _mm256_set1_epi8(static_cast<char>(low - 1))),
                            _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(high + 1)), c));
}

SOLVANE_AVX2 __m256i on(__m256i mask, __m256i value) {
    return _mm256_and_si256(mask, value);
}

// Each byte is classed by signed comparisons (bytes from 0x80 up are negative and in no range),
// turned into its 6-bit value by the offset of its class, and four values are packed into three
// bytes by two multiply-adds and a shuffle.
SOLVANE_AVX2 std::size_t avx2_blocks(const unsigned char* in, std::size_t size, std::uint8_t* out) {
    // The three bytes of each 32-bit quantum, most significant first, in each 128-bit half.
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,
                                           2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i halves_together = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    std::size_t done = 0;
    for (; done + 32 <= size; done += 32) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + done));
        const __m256i upper = in_range(c, 'A', 'Z');
        const __m256i lower = in_range(c, 'a', 'z');
        const __m256i digit = in_range(c, '0', '9');
        const __m256i plus = _mm256_cmpeq_epi8(c, _mm256_set1_epi8('+'));
        const __m256i slash = _mm256_cmpeq_epi8(c, _mm256_set1_epi8('/'));
        const __m256i known = _mm256_or_si256(_mm256_or_si256(upper, lower),
                                              _mm256_or_si256(_mm256_or_si256(digit, plus), slash));
        if (_mm256_movemask_epi8(known) != -1) {
            break;
        }
        const __m256i offset = _mm256_or_si256(
            _mm256_or_si256(on(upper, _mm256_set1_epi8(-'A')),
                            on(lower, _mm256_set1_epi8(26 - 'a'))),
            _mm256_or_si256(on(digit, _mm256_set1_epi8(52 - '0')),
                            _mm256_or_si256(on(plus, _mm256_set1_epi8(62 - '+')),
                                            on(slash, _mm256_set1_epi8(63 - '/')))));
        const __m256i values = _mm256_add_epi8(c, offset);
        // Pairs of values into 12 bits (first * 64 + second), pairs of those into 24 bits.
        const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
        const __m256i quanta = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
        const __m256i bytes =
            _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(quanta, order), halves_together);
        std::uint8_t* to = out + done / 4 * 3;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm256_castsi256_si128(bytes));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + 16), _mm256_extracti128_si256(bytes, 1));
    }
    return done;
}
#endif

#ifdef SOLVANE_CHUNK_DATA_AVX2
#define SOLVANE_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// The bytes of `c` from `low` to `high`, as a mask.
SOLVANE_AVX512 __mmask64 in_range(__m512i c, char low, char high) {
    return _mm512_mask_cmple_epi8_mask(_mm512_cmpge_epi8_mask(c, _mm512_set1_epi8(low)), c,
                                       _mm512_set1_epi8(high));
}

// The output byte `i` of a block: byte 2 - i % 3 of its quantum i / 3 (the first of a quantum's
// three bytes is its most significant); the sixteen places past the 48 bytes are not stored.
constexpr std::array<std::uint8_t, 64> make_block_order() {
    std::array<std::uint8_t, 64> order{};
    for (std::size_t i = 0; i < 48; ++i) {
        order[i] = static_cast<std::uint8_t>(4 * (i / 3) + 2 - i % 3);
    }
    return order;
}

constexpr std::array<std::uint8_t, 64> block_order = make_block_order();

// As the AVX2 blocks, 64 characters into 48 bytes at a time: the classes are masks, the values
// get their offsets by masked moves, and one byte permutation gathers the three bytes of each
// quantum.
SOLVANE_AVX512 std::size_t avx512_blocks(const unsigned char* in, std::size_t size,
                                         std::uint8_t* out) {
    const __m512i order = _mm512_loadu_si512(block_order.data());
    constexpr __mmask64 three_quarters = (std::uint64_t{1} << 48) - 1;
    std::size_t done = 0;
    for (; done + 64 <= size; done += 64) {
        const __m512i c = _mm512_loadu_si512(in + done);
        const __mmask64 upper = in_range(c, 'A', 'Z');
        const __mmask64 lower = in_range(c, 'a', 'z');
        const __mmask64 digit = in_range(c, '0', '9');
        const __mmask64 plus = _mm512_cmpeq_epi8_mask(c, _mm512_set1_epi8('+'));
        const __mmask64 slash = _mm512_cmpeq_epi8_mask(c, _mm512_set1_epi8('/'));
        if ((upper | lower | digit | plus | slash) != ~__mmask64{0}) {
            break;
        }
        __m512i offset = _mm512_maskz_mov_epi8(upper, _mm512_set1_epi8(-'A'));
        offset = _mm512_mask_mov_epi8(offset, lower, _mm512_set1_epi8(26 - 'a'));
        offset = _mm512_mask_mov_epi8(offset, digit, _mm512_set1_epi8(52 - '0'));
        offset = _mm512_mask_mov_epi8(offset, plus, _mm512_set1_epi8(62 - '+'));
        offset = _mm512_mask_mov_epi8(offset, slash, _mm512_set1_epi8(63 - '/'));
        const __m512i values = _mm512_add_epi8(c, offset);
        const __m512i pairs = _mm512_maddubs_epi16(values, _mm512_set1_epi32(0x01400140));
        const __m512i quanta = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00011000));
        _mm512_mask_storeu_epi8(out + done / 4 * 3, three_quarters,
                                _mm512_maskz_permutexvar_epi8(three_quarters, order, quanta));
    }
    return done;
}
#endif

BlockDecoder block_decoder(ChunkDecoderPath path) {
    switch (path) {
#ifdef SOLVANE_CHUNK_DATA_AVX2
        case ChunkDecoderPath::avx2:
            return avx2_blocks;
        case ChunkDecoderPath::avx512:
            return avx512_blocks;
#endif
        default:
            return no_blocks;
    }
}

// The widest path this processor has.
ChunkDecoderPath widest_path() {
    for (const auto path : {ChunkDecoderPath::avx512, ChunkDecoderPath::avx2}) {
        if (chunk_decoder_path_available(path)) {
            return path;
        }
    }
    return ChunkDecoderPath::table;
}

std::expected<ChunkBytes, BadChunkData> decode(std::string_view data, BlockDecoder blocks) {
    const auto* in = reinterpret_cast<const unsigned char*>(data.data());
    const std::size_t size = data.size();
    // Room for every quantum, and for the fourth byte of the last quantum's four-byte store.
    auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(3 * (size / 4) + 3);
    std::uint8_t* const start = bytes.get();
    std::uint8_t* out = start;

    std::uint32_t buffer = 0;  // bits waiting, at the low end
    unsigned waiting = 0;      // characters in `buffer` since the last whole quantum (0 to 3)
    std::size_t i = 0;
    while (i < size) {
        // Whole quanta of four plain characters, three bytes each.
        if (waiting == 0) {
            const std::size_t decoded = blocks(in + i, size - i, out);
            i += decoded;
            out += decoded / 4 * 3;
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
    return ChunkBytes(std::move(bytes), static_cast<std::size_t>(out - start));
}

}  // namespace

bool chunk_decoder_path_available(ChunkDecoderPath path) {
    switch (path) {
        case ChunkDecoderPath::table:
            return true;
#ifdef SOLVANE_CHUNK_DATA_AVX2
        case ChunkDecoderPath::avx2:
            return __builtin_cpu_supports("avx2") != 0;
        case ChunkDecoderPath::avx512:
            return __builtin_cpu_supports("avx512f") != 0 &&
                   __builtin_cpu_supports("avx512bw") != 0 &&
                   __builtin_cpu_supports("avx512vbmi") != 0;
#endif
        default:
            return false;
    }
}

std::expected<ChunkBytes, BadChunkData> decode_chunk_data(std::string_view data) {
    static const BlockDecoder blocks = block_decoder(widest_path());
    return decode(data, blocks);
}

std::expected<ChunkBytes, BadChunkData> decode_chunk_data_by(std::string_view data,
                                                             ChunkDecoderPath path) {
    return decode(data, chunk_decoder_path_available(path) ? block_decoder(path) : no_blocks);
}

std::expected<ChunkBytes, BadChunkData> decode_chunk_data_by_table(std::string_view data) {
    return decode(data, no_blocks);
}

}  // namespace solvane::shell
