#pragma once
// Small UTF-8 helpers for the texts the sign-in code reads from the environment, files and
// addresses.

#include <string_view>

namespace solvane::signin::text {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// True for the code points with the Unicode White_Space property.
bool is_unicode_white_space(char32_t code_point);

// The text without the Unicode white space at both of its ends. Trimming stops at bytes that
// are not well-formed UTF-8.
std::string_view trim_unicode_white_space(std::string_view text);

}  // namespace solvane::signin::text
