#pragma once
// A reader of double-quoted script string literals by the language's grammar, for the targets
// that check the literals the program writes: it gives the literal's value as the engine
// would, and refuses what strict code refuses (legacy octal escapes, \8 and \9).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "textkit/utf8.hpp"

namespace solvane::fuzzing {

struct ReadLiteral {
    std::u32string value;   // code points; a lone surrogate stays one
    std::string_view rest;  // the text after the closing quote
};

// The code points of `text`, each ill-formed piece read as U+FFFD.
inline std::u32string code_points_of(std::string_view text) {
    std::u32string points;
    textkit::for_each_code_point(
        text, [&](const textkit::CodePoint& point) { points += point.value.value_or(U'\uFFFD'); });
    return points;
}

namespace detail {

inline std::optional<std::uint32_t> hex_value(std::u32string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char32_t c : digits) {
        int digit = -1;
        if (c >= U'0' && c <= U'9') {
            digit = static_cast<int>(c - U'0');
        } else if (c >= U'a' && c <= U'f') {
            digit = static_cast<int>(c - U'a') + 10;
        } else if (c >= U'A' && c <= U'F') {
            digit = static_cast<int>(c - U'A') + 10;
        }
        if (digit < 0 || value > 0x10FFFF) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value <= 0x10FFFF ? std::optional(value) : std::nullopt;
}

inline bool is_line_terminator(char32_t c) {
    return c == U'\n' || c == U'\r' || c == U'\u2028' || c == U'\u2029';
}

inline bool is_surrogate(char32_t c, char32_t from) {
    return c >= from && c < from + 0x400;
}

}  // namespace detail

// Reads the literal that `text` starts with; nullopt when it starts with none, the text is not
// well-formed UTF-8, or strict code would refuse the literal.
inline std::optional<ReadLiteral> read_string_literal(std::string_view text) {
    using namespace detail;
    if (!textkit::is_valid_utf8(text)) {
        return std::nullopt;
    }
    const std::u32string source = code_points_of(text);
    const std::u32string_view s(source);
    if (s.empty() || s[0] != U'"') {
        return std::nullopt;
    }
    std::u32string value;
    std::size_t at = 1;
    while (at < s.size() && s[at] != U'"') {
        const char32_t c = s[at++];
        if (c == U'\n' || c == U'\r') {
            return std::nullopt;  // a line feed or carriage return ends no string
        }
        if (c != U'\\') {
            value += c;
            continue;
        }
        if (at == s.size()) {
            return std::nullopt;
        }
        const char32_t e = s[at++];
        const char32_t next = at < s.size() ? s[at] : U'\0';
        switch (e) {
            case U'b':
                value += U'\b';
                break;
            case U'f':
                value += U'\f';
                break;
            case U'n':
                value += U'\n';
                break;
            case U'r':
                value += U'\r';
                break;
            case U't':
                value += U'\t';
                break;
            case U'v':
                value += U'\v';
                break;
            case U'0':
                if (next >= U'0' && next <= U'9') {
                    return std::nullopt;  // a legacy octal escape
                }
                value += U'\0';
                break;
            case U'x': {
                const auto code = hex_value(s.substr(at, 2));
                if (at + 2 > s.size() || !code) {
                    return std::nullopt;
                }
                value += static_cast<char32_t>(*code);
                at += 2;
                break;
            }
            case U'u': {
                std::optional<std::uint32_t> code;
                if (next == U'{') {
                    const std::size_t close = s.find(U'}', at);
                    if (close == std::u32string_view::npos) {
                        return std::nullopt;
                    }
                    code = hex_value(s.substr(at + 1, close - at - 1));
                    at = close + 1;
                } else if (at + 4 <= s.size()) {
                    code = hex_value(s.substr(at, 4));
                    at += 4;
                }
                if (!code) {
                    return std::nullopt;
                }
                value += static_cast<char32_t>(*code);
                break;
            }
            case U'\r':
                if (next == U'\n') {
                    ++at;
                }
                break;  // a line continuation adds nothing
            default:
                if (e >= U'1' && e <= U'9') {
                    return std::nullopt;  // legacy octal, or \8 and \9
                }
                if (!is_line_terminator(e)) {
                    value += e;
                }
                break;
        }
    }
    if (at == s.size()) {
        return std::nullopt;  // never closed
    }
    // A string's value is UTF-16: a high and a low surrogate written apart make one character.
    std::u32string joined;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (i + 1 < value.size() && is_surrogate(value[i], 0xD800) &&
            is_surrogate(value[i + 1], 0xDC00)) {
            joined += static_cast<char32_t>(0x10000 + ((value[i] - 0xD800) << 10) +
                                            (value[i + 1] - 0xDC00));
            ++i;
        } else {
            joined += value[i];
        }
    }
    // The text after the closing quote: as many bytes as the code points read stand for.
    std::size_t consumed = 0;
    std::size_t points = 0;
    textkit::for_each_code_point(text, [&](const textkit::CodePoint& point) {
        if (points++ <= at) {
            consumed += point.bytes.size();
        }
    });
    return ReadLiteral{std::move(joined), text.substr(consumed)};
}

}  // namespace solvane::fuzzing
