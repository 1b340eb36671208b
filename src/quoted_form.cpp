#include "quoted_form.hpp"

#include <unicode/uchar.h>

#include <array>

#include "textkit/utf8.hpp"

namespace solvane::shell {
namespace {

bool is_grapheme_extender(UChar32 c) {
    return c >= 0x300 && u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND);
}

bool is_printable(UChar32 c) {
    if (c == 0x20) {
        return true;
    }
    switch (u_charType(c)) {
        case U_CONTROL_CHAR:         // Cc
        case U_FORMAT_CHAR:          // Cf
        case U_SURROGATE:            // Cs
        case U_PRIVATE_USE_CHAR:     // Co
        case U_UNASSIGNED:           // Cn
        case U_LINE_SEPARATOR:       // Zl
        case U_PARAGRAPH_SEPARATOR:  // Zp
        case U_SPACE_SEPARATOR:      // Zs
            return false;
        default:
            return true;
    }
}

void append_hex_escape(std::string& out, UChar32 c) {
    constexpr std::string_view digits = "0123456789abcdef";
    std::array<char, 8> reversed{};
    std::size_t count = 0;
    auto value = static_cast<std::uint32_t>(c);
    do {
        reversed[count++] = digits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    out += "\\u{";
    while (count > 0) {
        out += reversed[--count];
    }
    out += '}';
}

}  // namespace

std::string quoted_form(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    textkit::for_each_code_point(text, [&](const textkit::CodePoint& code_point) {
        if (!code_point.value) {
            out += "\xEF\xBF\xBD";  // U+FFFD, printable
            return;
        }
        const auto c = static_cast<UChar32>(*code_point.value);
        switch (c) {
            case 0x09:
                out += "\\t";
                return;
            case 0x0A:
                out += "\\n";
                return;
            case 0x0D:
                out += "\\r";
                return;
            case '"':
                out += "\\\"";
                return;
            case '\\':
                out += "\\\\";
                return;
            default:
                break;
        }
        if (is_grapheme_extender(c) || !is_printable(c)) {
            append_hex_escape(out, c);
        } else {
            out.append(code_point.bytes);
        }
    });
    out += '"';
    return out;
}

}  // namespace solvane::shell
