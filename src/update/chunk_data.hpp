#pragma once
// The base64 decoder of the installer's pieces: the standard alphabet only, lenient about
// white space, padding and trailing bits.

#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

namespace solvane::shell {

// A byte outside the decoder's rules.
struct BadChunkData {};

// Decodes `data`: tab, line feed, carriage return and space are skipped wherever they stand;
// the first "=" ends the text; any other byte outside "A"-"Z", "a"-"z", "0"-"9", "+" and "/"
// fails the whole decoding. Bits of a last group of 1 to 3 characters that do not fill a
// byte are dropped.
// Long runs of the 64 characters go 32 at a time through the processor's vector unit where it
// has one; everything else through a table, one quantum or one character at a time.
std::expected<std::vector<std::uint8_t>, BadChunkData> decode_chunk_data(std::string_view data);

// The same rules through the table alone: what the vector path must agree with.
std::expected<std::vector<std::uint8_t>, BadChunkData> decode_chunk_data_by_table(
    std::string_view data);

}  // namespace solvane::shell
