#include "textkit/percent.hpp"

#include "textkit/ascii.hpp"

namespace textkit {
namespace {

// The byte that "%" and the two characters at `digits` stand for, if they are hex digits.
std::optional<char> decoded_byte(std::string_view digits) {
    if (!is_ascii_hex_digit(digits[0]) || !is_ascii_hex_digit(digits[1])) {
        return std::nullopt;
    }
    return static_cast<char>(hex_digit_value(digits[0]) * 16 + hex_digit_value(digits[1]));
}

// Percent-decodes `input`. A "%" not followed by two hexadecimal digits stays as it is, or, when
// `strict`, makes the whole decoding fail.
std::optional<std::string> decode_percents(std::string_view input, bool strict) {
    std::string output;
    output.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        const char c = input[i];
        if (c != '%') {
            output.push_back(c);
            continue;
        }
        const auto byte =
            i + 2 < input.size() ? decoded_byte(input.substr(i + 1, 2)) : std::nullopt;
        if (byte) {
            output.push_back(*byte);
            i += 2;
        } else if (strict) {
            return std::nullopt;
        } else {
            output.push_back(c);
        }
    }
    return output;
}

}  // namespace

// https://url.spec.whatwg.org/#percent-encode
void percent_encode(std::string& out, unsigned char byte) {
    constexpr std::string_view hex = "0123456789ABCDEF";
    const char encoded[3] = {'%', hex[byte >> 4], hex[byte & 0xF]};
    out.append(encoded, 3);
}

// https://url.spec.whatwg.org/#string-utf-8-percent-encode
void utf8_percent_encode(std::string& out, std::string_view input, const PercentEncodeSet& set) {
    // Copy runs that need no encoding in one go.
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
        const auto byte = static_cast<unsigned char>(input[i]);
        if (set.contains(byte)) {
            out.append(input.substr(run_start, i - run_start));
            percent_encode(out, byte);
            run_start = i + 1;
        }
    }
    out.append(input.substr(run_start));
}

// https://url.spec.whatwg.org/#percent-decode
std::string percent_decode(std::string_view input) {
    return *decode_percents(input, false);
}

std::optional<std::string> percent_decode_strict(std::string_view input) {
    return decode_percents(input, true);
}

std::string percent_encoded(std::string_view input, const PercentEncodeSet& set) {
    std::string output;
    output.reserve(input.size());
    utf8_percent_encode(output, input, set);
    return output;
}

}  // namespace textkit
