#pragma once
// Code point classes of https://url.spec.whatwg.org/ and https://infra.spec.whatwg.org/, working on
// UTF-8 code units. Every byte of a multi-byte sequence is >= 0x80, so an ASCII test on a byte
// gives the same answer as on the code point it belongs to.

#include <string_view>

#include "textkit/ascii.hpp"

namespace urlkit::detail {

using textkit::equals_ignoring_ascii_case;
using textkit::hex_digit_value;
using textkit::is_ascii;
using textkit::is_ascii_alpha;
using textkit::is_ascii_alphanumeric;
using textkit::is_ascii_digit;
using textkit::is_ascii_hex_digit;
using textkit::to_ascii_lower;

constexpr bool is_c0_control_or_space(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}
constexpr bool is_ascii_tab_or_newline(char c) {
    return c == '\t' || c == '\n' || c == '\r';
}

// https://url.spec.whatwg.org/#forbidden-host-code-point
constexpr bool is_forbidden_host_code_point(char c) {
    switch (c) {
        case '\0':
        case '\t':
        case '\n':
        case '\r':
        case ' ':
        case '#':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '@':
        case '[':
        case '\\':
        case ']':
        case '^':
        case '|':
            return true;
        default:
            return false;
    }
}

// https://url.spec.whatwg.org/#forbidden-domain-code-point
constexpr bool is_forbidden_domain_code_point(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return is_forbidden_host_code_point(c) || byte <= 0x1F || c == '%' || byte == 0x7F;
}

}  // namespace urlkit::detail
