#include "code_points.hpp"

namespace urlkit::detail {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// Length of the well-formed sequence at the start of `s`, or 0 when it starts ill-formed. For an
// ill-formed start, `consumed` is the number of bytes that one U+FFFD replaces: the lead byte and
// the continuation bytes accepted before the first unexpected one.
// https://encoding.spec.whatwg.org/#utf-8-decoder
std::size_t well_formed_length(std::string_view s, std::size_t& consumed) {
    const auto lead = static_cast<unsigned char>(s[0]);
    if (lead < 0x80) {
        return consumed = 1;
    }
    std::size_t needed = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        lower = lead == 0xE0 ? 0xA0 : 0x80;
        upper = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        lower = lead == 0xF0 ? 0x90 : 0x80;
        upper = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        consumed = 1;
        return 0;
    }
    std::size_t i = 1;
    for (; i <= needed; ++i) {
        if (i >= s.size()) {
            break;
        }
        const auto byte = static_cast<unsigned char>(s[i]);
        if (byte < lower || byte > upper) {
            break;
        }
        lower = 0x80;
        upper = 0xBF;
    }
    consumed = i;
    return i == needed + 1 ? i : 0;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t consumed = 0;
        if (well_formed_length(s.substr(i), consumed) == 0) {
            return false;
        }
        i += consumed;
    }
    return true;
}

void append_utf8_replacing_errors(std::string& out, std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t consumed = 0;
        if (well_formed_length(s.substr(i), consumed) == 0) {
            out.append(replacement_character);
        } else {
            out.append(s.substr(i, consumed));
        }
        i += consumed;
    }
}

}  // namespace urlkit::detail
