#pragma once
// Reading UTF-8. An ill-formed subsequence is what one U+FFFD replaces in
// https://encoding.spec.whatwg.org/#utf-8-decoder (the maximal subpart): overlong forms,
// surrogates and values above U+10FFFF are all ill-formed.

#include <optional>
#include <string>
#include <string_view>

namespace textkit {

// The code point at the start of a text and the bytes it was read from; no value when those
// bytes are an ill-formed subsequence.
struct CodePoint {
    std::optional<char32_t> value;
    std::string_view bytes;
};

// Reads the code point at the start of `text`, which must not be empty.
CodePoint first_code_point(std::string_view text);

// Calls `visit(CodePoint)` for each code point (or ill-formed subsequence) of `text` in order.
template <typename Visit>
void for_each_code_point(std::string_view text, Visit&& visit) {
    while (!text.empty()) {
        const CodePoint code_point = first_code_point(text);
        text.remove_prefix(code_point.bytes.size());
        visit(code_point);
    }
}

// Whether `text` is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

// Appends `text` to `out`, each ill-formed subsequence replaced by U+FFFD (a BOM is kept).
void append_utf8_replacing_errors(std::string& out, std::string_view text);

// The bytes read as UTF-8, each ill-formed subsequence replaced by U+FFFD.
std::string utf8_with_replacement(std::string_view bytes);

// The number of UTF-16 code units the text needs, or nothing when it is not well-formed UTF-8.
std::optional<std::size_t> utf16_length(std::string_view utf8);

}  // namespace textkit
