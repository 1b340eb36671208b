#include "text/unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace solvane::signin::text {
namespace {

const std::uint8_t* bytes_of(std::string_view text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    // ICU's reader refuses overlong forms, surrogates and values above U+10FFFF.
    const auto length = static_cast<std::int32_t>(bytes.size());
    std::int32_t offset = 0;
    while (offset < length) {
        UChar32 c = 0;
        U8_NEXT(bytes_of(bytes), offset, length, c);
        if (c < 0) {
            return false;
        }
    }
    return true;
}

bool is_unicode_white_space(char32_t code_point) {
    return u_isUWhiteSpace(static_cast<UChar32>(code_point)) != 0;
}

std::string_view trim_unicode_white_space(std::string_view text) {
    // One pass: the result runs from the first to the end of the last code point that is not
    // white space; an ill-formed sequence counts as not white space, so trimming stops there.
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t begin = -1;
    std::int32_t end = 0;
    std::int32_t offset = 0;
    while (offset < length) {
        const std::int32_t start = offset;
        UChar32 c = 0;
        U8_NEXT(bytes_of(text), offset, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) {
            if (begin < 0) {
                begin = start;
            }
            end = offset;
        }
    }
    if (begin < 0) {
        return text.substr(0, 0);
    }
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

}  // namespace solvane::signin::text
