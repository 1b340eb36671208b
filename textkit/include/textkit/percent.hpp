#pragma once
// Percent-encode sets and percent-encoding (https://url.spec.whatwg.org/#percent-encoded-bytes).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "textkit/ascii.hpp"

namespace textkit {

// A set of code points to percent-encode. Every code point above U+007E is in every set, so the
// set only records ASCII members and always answers yes for bytes of multi-byte sequences.
class PercentEncodeSet {
public:
    constexpr bool contains(unsigned char byte) const {
        return byte > 0x7E || ((ascii_[byte >> 6] >> (byte & 63)) & 1) != 0;
    }
    // This set with the given ASCII code points added.
    constexpr PercentEncodeSet with(std::string_view extra) const {
        PercentEncodeSet result = *this;
        for (char c : extra) {
            const auto byte = static_cast<unsigned char>(c);
            result.ascii_[byte >> 6] |= std::uint64_t{1} << (byte & 63);
        }
        return result;
    }
    // https://url.spec.whatwg.org/#c0-control-percent-encode-set
    static constexpr PercentEncodeSet c0_control() {
        PercentEncodeSet set;
        set.ascii_[0] = 0xFFFF'FFFFu;  // U+0000 to U+001F
        return set;
    }
    // Every byte but the unreserved characters of RFC 3986 (A-Z, a-z, 0-9 and "-._~").
    static constexpr PercentEncodeSet all_but_unreserved() {
        PercentEncodeSet set;
        for (unsigned byte = 0; byte < 0x80; ++byte) {
            const bool unreserved = is_ascii_alphanumeric(static_cast<int>(byte)) || byte == '-' ||
                                    byte == '.' || byte == '_' || byte == '~';
            if (!unreserved) {
                set.ascii_[byte >> 6] |= std::uint64_t{1} << (byte & 63);
            }
        }
        return set;
    }

private:
    std::array<std::uint64_t, 2> ascii_{};
};

inline constexpr PercentEncodeSet c0_control_percent_encode_set = PercentEncodeSet::c0_control();
// https://url.spec.whatwg.org/#fragment-percent-encode-set
inline constexpr PercentEncodeSet fragment_percent_encode_set =
    c0_control_percent_encode_set.with(" \"<>`");
// https://url.spec.whatwg.org/#query-percent-encode-set
inline constexpr PercentEncodeSet query_percent_encode_set =
    c0_control_percent_encode_set.with(" \"#<>");
// https://url.spec.whatwg.org/#special-query-percent-encode-set
inline constexpr PercentEncodeSet special_query_percent_encode_set =
    query_percent_encode_set.with("'");
// https://url.spec.whatwg.org/#path-percent-encode-set
inline constexpr PercentEncodeSet path_percent_encode_set = query_percent_encode_set.with("?`{}");
// https://url.spec.whatwg.org/#userinfo-percent-encode-set
inline constexpr PercentEncodeSet userinfo_percent_encode_set =
    path_percent_encode_set.with("/:;=@[\\]^|");
// https://url.spec.whatwg.org/#component-percent-encode-set
inline constexpr PercentEncodeSet component_percent_encode_set =
    userinfo_percent_encode_set.with("$%&+,");
// https://url.spec.whatwg.org/#application-x-www-form-urlencoded-percent-encode-set
inline constexpr PercentEncodeSet form_urlencoded_percent_encode_set =
    component_percent_encode_set.with("!'()~");

// Every byte but A-Z, a-z, 0-9 and "-._~": a query value that any server reads back unchanged.
inline constexpr PercentEncodeSet all_but_unreserved_percent_encode_set =
    PercentEncodeSet::all_but_unreserved();

// https://url.spec.whatwg.org/#percent-encode: appends "%XX" (upper-case hex) for `byte`.
void percent_encode(std::string& out, unsigned char byte);

// https://url.spec.whatwg.org/#utf-8-percent-encode for one code unit of well-formed UTF-8.
inline void utf8_percent_encode(std::string& out, unsigned char byte, const PercentEncodeSet& set) {
    if (set.contains(byte)) {
        percent_encode(out, byte);
    } else {
        out.push_back(static_cast<char>(byte));
    }
}

// https://url.spec.whatwg.org/#string-utf-8-percent-encode, appending to `out`. `input` must be
// well-formed UTF-8; encoding each byte of a sequence gives the encoding of its code point.
void utf8_percent_encode(std::string& out, std::string_view input, const PercentEncodeSet& set);

// `input` percent-encoded with `set`, as a new string.
std::string percent_encoded(std::string_view input, const PercentEncodeSet& set);

// https://url.spec.whatwg.org/#percent-decode
std::string percent_decode(std::string_view input);

// Percent-decoding that refuses a "%" not followed by two hexadecimal digits.
std::optional<std::string> percent_decode_strict(std::string_view input);

}  // namespace textkit
