#pragma once
// The base64 decoder of the installer's pieces: the standard alphabet only, lenient about
// white space, padding and trailing bits.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

namespace solvane::shell {

// A byte outside the decoder's rules.
struct BadChunkData {};

// Decoded bytes, in a buffer that was never filled with zeros before the decoder wrote it: a
// piece of the installer is a megabyte, and clearing it first would be a pass over it for
// nothing.
class ChunkBytes {
public:
    ChunkBytes(std::unique_ptr<std::uint8_t[]> bytes, std::size_t size)
        : bytes_(std::move(bytes)), size_(size) {}

    const std::uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    const std::uint8_t* begin() const { return data(); }
    const std::uint8_t* end() const { return data() + size_; }
    std::span<const std::uint8_t> view() const { return {data(), size_}; }

    friend bool operator==(const ChunkBytes& a, const ChunkBytes& b) {
        return std::ranges::equal(a, b);
    }

private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t size_;
};

// Decodes `data`: tab, line feed, carriage return and space are skipped wherever they stand;
// the first "=" ends the text; any other byte outside "A"-"Z", "a"-"z", "0"-"9", "+" and "/"
// fails the whole decoding. Bits of a last group of 1 to 3 characters that do not fill a
// byte are dropped.
// Long runs of the 64 characters go 64 or 32 at a time through the processor's vector unit,
// by the widest path it has; everything else through a table, one quantum or one character at
// a time.
std::expected<ChunkBytes, BadChunkData> decode_chunk_data(std::string_view data);

// The ways through long runs of the 64 characters.
enum class ChunkDecoderPath { table, avx2, avx512 };

// Whether this build and processor have `path`; the table always is.
bool chunk_decoder_path_available(ChunkDecoderPath path);

// The same rules by one path (the table when `path` is not available), so that each vector
// path can be held against the table.
std::expected<ChunkBytes, BadChunkData> decode_chunk_data_by(std::string_view data,
                                                             ChunkDecoderPath path);

// The same rules through the table alone: what the vector path must agree with.
std::expected<ChunkBytes, BadChunkData> decode_chunk_data_by_table(std::string_view data);

}  // namespace solvane::shell
