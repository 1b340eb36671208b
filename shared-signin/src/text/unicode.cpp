/*
 * Checks UTF-8 and trims Unicode white space by decoding one code point at a time, from the front
 * or from the back. Both directions rest on the same strict decoder, so a sequence it rejects
 * makes validation fail and stops trimming at that point.
 */
#include "text/unicode.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace solvane::signin::text {
namespace {

struct Decoded {
    char32_t code_point;
    std::size_t length;
};

// The code point encoded at the start of `bytes`, or nullopt when the bytes there are not a
// well-formed UTF-8 sequence.
std::optional<Decoded> decode_first(std::string_view bytes) {
    if (bytes.empty()) {
        return std::nullopt;
    }
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) {
        return Decoded{lead, 1};
    }
    std::size_t length = 0;
    char32_t value = 0;
    // The smallest value that needs this length. A smaller result is an overlong form: C0 80
    // decodes to 0, below 0x80, and is rejected.
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1Fu;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0Fu;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07u;
        minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    // Must come before the loop, which reads up to `length` bytes without checking the end.
    if (bytes.size() < length) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        // Each continuation byte adds six bits: E3 80 80 goes from 0x3 to 0xC0 to 0x3000.
        value = (value << 6) | (byte(i) & 0x3Fu);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    return Decoded{value, length};
}

// The code point whose encoding ends at the end of `bytes`, if that is well-formed UTF-8.
std::optional<Decoded> decode_last(std::string_view bytes) {
    // Steps back over at most three continuation bytes to find a lead byte, since no sequence is
    // longer than four.
    for (std::size_t length = 1; length <= 4 && length <= bytes.size(); ++length) {
        const auto tail = bytes.substr(bytes.size() - length);
        const auto lead = static_cast<std::uint8_t>(tail.front());
        if ((lead & 0xC0) == 0x80) {
            continue;  // a continuation byte: the sequence starts further back
        }
        auto decoded = decode_first(tail);
        // The sequence must fill the whole tail. For 41 80 the tail starts at 41, which decodes
        // with length 1 instead of 2, so the stray 80 is not passed over.
        if (decoded && decoded->length == length) {
            return decoded;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto decoded = decode_first(bytes);
        if (!decoded) {
            return false;
        }
        bytes.remove_prefix(decoded->length);
    }
    return true;
}

bool is_unicode_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Returns a view into the caller's text, so that text must outlive the result. Empty text ends
// both loops, because neither decoder finds a code point in it.
std::string_view trim_unicode_white_space(std::string_view text) {
    while (true) {
        const auto decoded = decode_first(text);
        if (!decoded || !is_unicode_white_space(decoded->code_point)) {
            break;
        }
        text.remove_prefix(decoded->length);
    }
    while (true) {
        const auto decoded = decode_last(text);
        if (!decoded || !is_unicode_white_space(decoded->code_point)) {
            break;
        }
        text.remove_suffix(decoded->length);
    }
    return text;
}

}  // namespace solvane::signin::text
