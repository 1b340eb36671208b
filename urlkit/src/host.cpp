/*
 * Turns the host text of a URL into a host kind plus its serialised text, and IPv4 and IPv6
 * numbers back into text. parse_host picks the route: bracketed input goes to the IPv6 parser,
 * opaque input is checked and percent-encoded, and the rest is percent-decoded, run through
 * domain_to_ascii and then tested for being an IPv4 address. The number test has to come after the
 * ASCII conversion, because that step can map other characters, such as fullwidth digits, to plain
 * ones. Addresses are serialised from their parsed value, so different spellings of one address
 * give the same text. Nothing is shared between calls.
 */
#include "host.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

#include "code_points.hpp"
#include "textkit/percent.hpp"
#include "textkit/utf8.hpp"

namespace urlkit::detail {
namespace {

// Converts to std::expected<T, ParseError> for whatever T a function returns, so one constant
// serves all of them.
constexpr auto failure = std::unexpected(ParseError::failure);

// https://url.spec.whatwg.org/#ipv4-number-parser. The validation-error flag is not reported:
// this parser records no validation errors. Values are capped well above 2^32, which every
// caller rejects anyway, so huge inputs cannot overflow.
std::expected<std::uint64_t, ParseError> parse_ipv4_number(std::string_view input) {
    // An empty part is an error here, which is how "1..2" gets rejected by parse_ipv4.
    if (input.empty()) {
        return failure;
    }
    unsigned radix = 10;
    // The size test keeps a lone "0" decimal. A bare "0x" loses its prefix, skips the digit loop
    // and yields 0.
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    constexpr std::uint64_t cap = std::uint64_t{1} << 40;
    std::uint64_t value = 0;
    for (char c : input) {
        unsigned digit = 0;
        // In radix 8 the digits 8 and 9 reach the failure branch, so "08" is not a number here.
        if (radix == 16 && is_ascii_hex_digit(c)) {
            digit = static_cast<unsigned>(hex_digit_value(c));
        } else if (is_ascii_digit(c) && static_cast<unsigned>(c - '0') < radix) {
            digit = static_cast<unsigned>(c - '0');
        } else {
            return failure;
        }
        value = value * radix + digit;
        // Clamping after each digit bounds the next product: at most 2^40 * 16 + 15, far below
        // 2^64. Once reached, the cap sticks, since multiplying by the radix never takes the value
        // below it.
        value = std::min(value, cap);
    }
    return value;
}

}  // namespace

// https://url.spec.whatwg.org/#concept-host-parser
std::expected<Host, ParseError> parse_host(std::string_view input, bool is_opaque) {
    if (input.starts_with('[')) {
        // A lone "[" fails this test, so the length passed to substr below cannot wrap. "[]" gets
        // through and fails in parse_ipv6 as an empty address.
        if (!input.ends_with(']')) {
            return failure;
        }
        const auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) {
            return failure;
        }
        std::string serialized = "[";
        serialized += serialize_ipv6(*address);
        serialized += ']';
        return Host{HostKind::ipv6, std::move(serialized)};
    }
    if (is_opaque) {
        return parse_opaque_host(input);
    }
    // Percent-decoding can produce ill-formed UTF-8, which reads as U+FFFD.
    std::string decoded;
    // Views either the input or `decoded`, which is therefore declared outside the branch that
    // fills it.
    std::string_view domain = input;
    if (input.find('%') != std::string_view::npos) {
        std::string bytes = textkit::percent_decode(input);
        if (textkit::is_valid_utf8(bytes)) {
            decoded = std::move(bytes);
        } else {
            textkit::append_utf8_replacing_errors(decoded, bytes);
        }
        domain = decoded;
    }
    // Success guarantees a non-empty result without forbidden domain code points. As '%' is one of
    // those, a percent sign still present after decoding makes the host fail.
    auto ascii_domain = domain_to_ascii(domain, false);
    if (!ascii_domain) {
        return failure;
    }
    if (ends_in_a_number(*ascii_domain)) {
        const auto address = parse_ipv4(*ascii_domain);
        if (!address) {
            return failure;
        }
        return Host{HostKind::ipv4, serialize_ipv4(*address)};
    }
    return Host{HostKind::domain, std::move(*ascii_domain)};
}

// https://url.spec.whatwg.org/#concept-opaque-host-parser
std::expected<Host, ParseError> parse_opaque_host(std::string_view input) {
    // '%' is not a forbidden host code point, so escapes already in the input pass and are kept,
    // not decoded.
    for (char c : input) {
        if (is_forbidden_host_code_point(c)) {
            return failure;
        }
    }
    std::string serialized;
    textkit::utf8_percent_encode(serialized, input, textkit::c0_control_percent_encode_set);
    const HostKind kind = serialized.empty() ? HostKind::empty : HostKind::opaque;
    return Host{kind, std::move(serialized)};
}

// https://url.spec.whatwg.org/#ends-in-a-number-checker
bool ends_in_a_number(std::string_view input) {
    if (input.empty()) {
        return false;
    }
    // Drops one trailing dot, so "1.2.3.4." still counts as ending in a number, while "1.." leaves
    // an empty last label and does not.
    if (input.ends_with('.')) {
        input.remove_suffix(1);
    }
    const std::size_t dot = input.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
    if (last.empty()) {
        return false;
    }
    bool all_digits = true;
    for (char c : last) {
        all_digits = all_digits && is_ascii_digit(c);
    }
    // The digit test stands apart from the number parser because "09" is all digits yet invalid as
    // octal. It must count as a number so that parse_ipv4 rejects it instead of it passing as a
    // domain. The parser call adds hexadecimal forms such as "0x1f".
    return all_digits || parse_ipv4_number(last).has_value();
}

// https://url.spec.whatwg.org/#concept-ipv4-parser
std::expected<std::uint32_t, ParseError> parse_ipv4(std::string_view input) {
    // A single trailing dot ends the last part rather than starting an empty one.
    if (input.size() > 1 && input.ends_with('.')) {
        input.remove_suffix(1);
    }
    std::array<std::uint64_t, 4> numbers{};
    std::size_t count = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = input.find('.', start);
        const std::string_view part = input.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Tested before the fifth part is stored, which both rejects "1.2.3.4.5" and keeps the
        // write below inside the array.
        if (count == numbers.size()) {
            return failure;
        }
        const auto number = parse_ipv4_number(part);
        if (!number) {
            return failure;
        }
        numbers[count++] = *number;
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (numbers[i] > 255) {
            return failure;
        }
    }
    const std::uint64_t last = numbers[count - 1];
    // The last part fills all bytes the earlier parts leave free: with one part it must be below
    // 2^32, with two below 2^24, with four below 2^8.
    if (last >= (std::uint64_t{1} << (8 * (5 - count)))) {
        return failure;
    }
    std::uint64_t ipv4 = last;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        // For "127.1" the last part gives 1 and 127 is shifted by 24, making 127.0.0.1. The range
        // checks above keep the parts from overlapping.
        ipv4 += numbers[i] << (8 * (3 - i));
    }
    return static_cast<std::uint32_t>(ipv4);
}

// https://url.spec.whatwg.org/#concept-ipv6-parser
std::expected<Ipv6Address, ParseError> parse_ipv6(std::string_view input) {
    Ipv6Address address{};
    std::size_t piece_index = 0;
    std::optional<std::size_t> compress;
    std::size_t pointer = 0;
    // Reads past the end give -1, so the look-ahead below needs no bounds checks and a NUL byte
    // stays distinct from the end.
    const auto at = [&](std::size_t i) -> int {
        return i < input.size() ? static_cast<unsigned char>(input[i]) : -1;
    };
    constexpr int eof = -1;

    if (at(pointer) == ':') {
        if (at(pointer + 1) != ':') {
            return failure;
        }
        pointer += 2;
        // "::" accounts for one zero piece at once. `compress` holds the index just after it,
        // where the pieces to be moved to the end begin.
        compress = ++piece_index;
    }
    while (at(pointer) != eof) {
        // Input left over after eight pieces is an error; this also guards the array writes below.
        if (piece_index == 8) {
            return failure;
        }
        // The separator branch below has already taken the first colon, so a colon here completes
        // "::". A second "::" or a third colon in a row fails.
        if (at(pointer) == ':') {
            if (compress) {
                return failure;
            }
            ++pointer;
            compress = ++piece_index;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        // Stops after four digits. A fifth one is then neither '.', ':' nor the end, and fails
        // below.
        while (length < 4 && is_ascii_hex_digit(at(pointer))) {
            value = value * 0x10 + static_cast<unsigned>(hex_digit_value(at(pointer)));
            ++pointer;
            ++length;
        }
        if (at(pointer) == '.') {
            // An embedded IPv4 address fills the last two pieces.
            if (length == 0) {
                return failure;
            }
            // The digits were read as hexadecimal, so step back and read them again as decimal.
            pointer -= length;
            if (piece_index > 6) {
                return failure;
            }
            int numbers_seen = 0;
            while (at(pointer) != eof) {
                if (numbers_seen > 0) {
                    if (at(pointer) == '.' && numbers_seen < 4) {
                        ++pointer;
                    } else {
                        return failure;
                    }
                }
                if (!is_ascii_digit(at(pointer))) {
                    return failure;
                }
                std::optional<unsigned> ipv4_piece;
                while (is_ascii_digit(at(pointer))) {
                    const auto number = static_cast<unsigned>(at(pointer) - '0');
                    // The optional tells "no digit yet" from a leading 0. Another digit after 0
                    // fails, so "01" is rejected while "0" is fine.
                    if (!ipv4_piece) {
                        ipv4_piece = number;
                    } else if (*ipv4_piece == 0) {
                        return failure;
                    } else {
                        ipv4_piece = *ipv4_piece * 10 + number;
                    }
                    if (*ipv4_piece > 255) {
                        return failure;
                    }
                    ++pointer;
                }
                // Two octets share a piece: 192 then 168 gives 192 * 256 + 168 = 0xC0A8. The index
                // moves on after the second and fourth octet.
                address[piece_index] =
                    static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) {
                    ++piece_index;
                }
            }
            if (numbers_seen != 4) {
                return failure;
            }
            break;
        }
        if (at(pointer) == ':') {
            ++pointer;
            // A single trailing colon, as in "1:", is an error, while in "1::" another colon
            // follows and the next round handles it.
            if (at(pointer) == eof) {
                return failure;
            }
        } else if (at(pointer) != eof) {
            return failure;
        }
        address[piece_index] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }
    if (compress) {
        // Moves the pieces read after "::" to the end, last one first, swapping them with zeros.
        // For "1::2", `compress` is 2 and one piece follows it, so the 2 goes from index 2 to
        // index 7.
        std::size_t swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[*compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        return failure;
    }
    return address;
}

// https://url.spec.whatwg.org/#concept-ipv4-serializer
std::string serialize_ipv4(std::uint32_t address) {
    std::string output;
    output.reserve(15);
    char digits[3];
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto octet = (address >> shift) & 0xFF;
        auto* const end = std::to_chars(digits, digits + 3, octet).ptr;
        output.append(digits, end);
        if (shift != 0) {
            output.push_back('.');
        }
    }
    return output;
}

// https://url.spec.whatwg.org/#concept-ipv6-serializer
std::string serialize_ipv6(const Ipv6Address& address) {
    // The compressed run is the first longest run of two or more zero pieces.
    std::optional<std::size_t> compress;
    // Starting at 1 leaves a single zero piece uncompressed, and the strict comparison below keeps
    // the first of equally long runs.
    std::size_t best_length = 1;
    for (std::size_t i = 0; i < address.size();) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < address.size() && address[end] == 0) {
            ++end;
        }
        if (end - i > best_length) {
            best_length = end - i;
            compress = i;
        }
        i = end;
    }
    std::string output;
    output.reserve(39);
    bool ignore0 = false;
    char digits[4];
    for (std::size_t piece_index = 0; piece_index < address.size(); ++piece_index) {
        if (ignore0 && address[piece_index] == 0) {
            continue;
        }
        ignore0 = false;
        if (compress == piece_index) {
            // Elsewhere than at the start, the previous piece has already written one colon, so
            // one more completes "::".
            output.append(piece_index == 0 ? "::" : ":");
            ignore0 = true;
            continue;
        }
        auto* const end = std::to_chars(digits, digits + 4, address[piece_index], 16).ptr;
        output.append(digits, end);
        if (piece_index != 7) {
            output.push_back(':');
        }
    }
    return output;
}

}  // namespace urlkit::detail
