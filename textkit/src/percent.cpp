#include "percent_encoding.hpp"

#include "code_points.hpp"

namespace urlkit::detail {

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
    std::string output;
    output.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        const char c = input[i];
        if (c == '%' && i + 2 < input.size() && is_ascii_hex_digit(input[i + 1]) &&
            is_ascii_hex_digit(input[i + 2])) {
            output.push_back(static_cast<char>(hex_digit_value(input[i + 1]) * 16 +
                                               hex_digit_value(input[i + 2])));
            i += 2;
        } else {
            output.push_back(c);
        }
    }
    return output;
}

}  // namespace urlkit::detail
