// Domain to ASCII: UTS 46 processing through ICU, then the URL-specific checks.

#include <unicode/uidna.h>
#include <unicode/uvernum.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "code_points.hpp"
#include "textkit/utf8.hpp"
#include "urlkit/url.hpp"

namespace urlkit {
namespace {

// Options of https://url.spec.whatwg.org/#concept-domain-to-ascii that ICU takes as flags.
// CheckHyphens=false and VerifyDnsLength are not ICU options; they are applied by ignoring the
// corresponding error bits below.
constexpr std::uint32_t base_options =
    UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII;

constexpr std::uint32_t hyphen_errors =
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
constexpr std::uint32_t dns_length_errors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

// ICU documents a UTS 46 instance as immutable and safe for concurrent use; one per option set is
// opened on first use and kept for the life of the process.
const UIDNA* uts46(bool be_strict) {
    static const UIDNA* const lenient = [] {
        UErrorCode status = U_ZERO_ERROR;
        return uidna_openUTS46(base_options, &status);
    }();
    static const UIDNA* const strict = [] {
        UErrorCode status = U_ZERO_ERROR;
        return uidna_openUTS46(base_options | UIDNA_USE_STD3_RULES, &status);
    }();
    return be_strict ? strict : lenient;
}

// True when some label (split on ".") starts with an ASCII case-insensitive "xn--".
bool has_ace_label(std::string_view domain) {
    std::size_t start = 0;
    while (start <= domain.size()) {
        const std::size_t dot = domain.find('.', start);
        const std::size_t end = dot == std::string_view::npos ? domain.size() : dot;
        if (end - start >= 4 &&
            detail::equals_ignoring_ascii_case(domain.substr(start, 4), "xn--")) {
            return true;
        }
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    return false;
}

// ICU before 76 carries the UTS 46 mapping table of Unicode 15.0. Since then UTS 46 changed the
// mapping of a few code points that were already assigned: U+1E9E maps to U+00DF (15.1) instead
// of "ss", and five CJK compatibility ideographs that were disallowed map to their (corrected)
// decompositions (16.0). Mapping them before ICU runs gives the current results; with a newer
// ICU the table is empty.
struct NewerMapping {
    std::string_view from;
    std::string_view to;
};
#if U_ICU_VERSION_MAJOR_NUM < 76
constexpr NewerMapping newer_mappings[] = {
    {"\xE1\xBA\x9E", "\xC3\x9F"},              // U+1E9E -> U+00DF
    {"\xF0\xAF\xA1\xA8", "\xE3\x9B\xBC"},      // U+2F868 -> U+36FC
    {"\xF0\xAF\xA1\xB4", "\xE5\xBD\x93"},      // U+2F874 -> U+5F53
    {"\xF0\xAF\xA4\x9F", "\xF0\xA4\x8E\xAB"},  // U+2F91F -> U+243AB
    {"\xF0\xAF\xA5\x9F", "\xE7\xAB\xAE"},      // U+2F95F -> U+7AEE
    {"\xF0\xAF\xA6\xBF", "\xE4\x97\x97"},      // U+2F9BF -> U+45D7
};
#else
constexpr std::array<NewerMapping, 0> newer_mappings{};
#endif

// Returns `domain` with the newer mappings applied, using `storage` only when one applies.
std::string_view apply_newer_mappings(std::string_view domain, std::string& storage) {
    for (const auto& mapping : newer_mappings) {
        if (domain.find(mapping.from) == std::string_view::npos) {
            continue;
        }
        std::string mapped;
        mapped.reserve(domain.size());
        std::size_t start = 0;
        for (std::size_t found = domain.find(mapping.from); found != std::string_view::npos;
             found = domain.find(mapping.from, start)) {
            mapped.append(domain.substr(start, found - start));
            mapped.append(mapping.to);
            start = found + mapping.from.size();
        }
        mapped.append(domain.substr(start));
        storage = std::move(mapped);
        domain = storage;
    }
    return domain;
}

// https://unicode.org/reports/tr46/#ToASCII with the options the URL standard fixes.
std::expected<std::string, ParseError> unicode_to_ascii(std::string_view domain, bool be_strict) {
    const UIDNA* idna = uts46(be_strict);
    if (idna == nullptr ||
        domain.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 4)) {
        return std::unexpected(ParseError::failure);
    }
    std::string mapped;
    domain = apply_newer_mappings(domain, mapped);
    std::string result(domain.size() + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        const std::int32_t length = uidna_nameToASCII_UTF8(
            idna, domain.data(), static_cast<std::int32_t>(domain.size()), result.data(),
            static_cast<std::int32_t>(result.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
            result.resize(static_cast<std::size_t>(length));
            continue;
        }
        if (U_FAILURE(status) || length < 0) {
            return std::unexpected(ParseError::failure);
        }
        std::uint32_t ignored = hyphen_errors;
        if (!be_strict) {
            ignored |= dns_length_errors;
        }
        if ((info.errors & ~ignored) != 0) {
            return std::unexpected(ParseError::failure);
        }
        result.resize(static_cast<std::size_t>(length));
        return result;
    }
    return std::unexpected(ParseError::failure);
}

}  // namespace

// https://url.spec.whatwg.org/#concept-domain-to-ascii
// Adds a fast path: an ASCII domain with no "xn--" label maps to its ASCII lower case under UTS 46
// with these options (no mapping, no Bidi or joiner rule applies), so ICU is skipped for it.
std::expected<std::string, ParseError> domain_to_ascii(std::string_view domain, bool be_strict) {
    std::string repaired;
    if (!textkit::is_valid_utf8(domain)) {
        textkit::append_utf8_replacing_errors(repaired, domain);
        domain = repaired;
    }
    std::string result;
    if (!be_strict && detail::is_ascii(domain) && !has_ace_label(domain)) {
        result.resize(domain.size());
        for (std::size_t i = 0; i < domain.size(); ++i) {
            result[i] = detail::to_ascii_lower(domain[i]);
        }
    } else {
        auto converted = unicode_to_ascii(domain, be_strict);
        if (!converted) {
            return converted;
        }
        result = std::move(*converted);
    }
    // With be_strict these hold already (STD3 rules and DNS lengths); checking again is harmless.
    if (result.empty()) {
        return std::unexpected(ParseError::failure);
    }
    for (char c : result) {
        if (detail::is_forbidden_domain_code_point(c)) {
            return std::unexpected(ParseError::failure);
        }
    }
    return result;
}

}  // namespace urlkit
