/*
 * Decodes UTF-8 one code point at a time and builds validation, repair and UTF-16 counting on that
 * single step. Each step yields a value, if there is one, and the bytes it was read from; the
 * callers move on by that byte count, so they agree on where an ill-formed subsequence ends. The
 * bytes are a view into the caller's text, which must outlive them.
 */
#include "textkit/utf8.hpp"

#include <unicode/utf8.h>

#include <cstdint>

namespace textkit {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

}  // namespace

CodePoint first_code_point(std::string_view text) {
    // ICU's reader refuses overlong forms, surrogates and values above U+10FFFF, and after an
    // ill-formed start it stands past the maximal subpart, as the Encoding standard's decoder.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t offset = 0;
    UChar32 c = 0;
    // ICU's decoding macro advances the offset inside its own conditions.
    U8_NEXT(bytes, offset, length, c);  // NOLINT(bugprone-inc-dec-in-conditions)
    CodePoint code_point{.value = std::nullopt,
                         .bytes = text.substr(0, static_cast<std::size_t>(offset))};
    // ICU gives a negative value for an ill-formed subsequence; the bytes are still set, so
    // callers can step past it.
    if (c >= 0) {
        code_point.value = static_cast<char32_t>(c);
    }
    return code_point;
}

bool is_valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // ASCII bytes are complete code points, so they skip the decoder.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const CodePoint code_point = first_code_point(text.substr(i));
        if (!code_point.value) {
            return false;
        }
        i += code_point.bytes.size();
    }
    return true;
}

void append_utf8_replacing_errors(std::string& out, std::string_view text) {
    // This is only a first estimate: a single bad byte grows to the three bytes of U+FFFD.
    out.reserve(out.size() + text.size());
    for_each_code_point(text, [&](const CodePoint& code_point) {
        out.append(code_point.value ? code_point.bytes : replacement_character);
    });
}

std::string utf8_with_replacement(std::string_view bytes) {
    std::string text;
    append_utf8_replacing_errors(text, bytes);
    return text;
}

std::optional<std::size_t> utf16_length(std::string_view utf8) {
    std::size_t units = 0;
    bool well_formed = true;
    for_each_code_point(utf8, [&](const CodePoint& code_point) {
        well_formed = well_formed && code_point.value.has_value();
        // Code points above U+FFFF take a surrogate pair, so "a" followed by U+1F600 counts 1 + 2
        // = 3. An ill-formed subsequence counts as one, but the total is then discarded.
        units += code_point.value.value_or(0) > 0xFFFF ? std::size_t{2} : std::size_t{1};
    });
    if (!well_formed) {
        return std::nullopt;
    }
    return units;
}

}  // namespace textkit
