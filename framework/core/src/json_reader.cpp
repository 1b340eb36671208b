#include "json_reader.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "textkit/utf8.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace framework::detail {

namespace {

using json = nlohmann::json;

// Bulk scanning of string content, eight bytes at a time in a 64-bit word.
constexpr std::uint64_t each_byte(unsigned char byte) {
    return 0x0101010101010101u * byte;
}
constexpr std::uint64_t high_bits = each_byte(0x80);

// The high bit of each byte of `word` below `limit` (at most 0x80). A borrow can flag bytes
// above a flagged one by mistake, so only the lowest flag is certain.
constexpr std::uint64_t bytes_below(std::uint64_t word, unsigned char limit) {
    return (word - each_byte(limit)) & ~word & high_bits;
}

// The bytes of `word` that end a run of plain string content: '"', '\\', control bytes and the
// bytes of non-ASCII characters.
constexpr std::uint64_t run_ends(std::uint64_t word) {
    return bytes_below(word ^ each_byte('"'), 1) | bytes_below(word ^ each_byte('\\'), 1) |
           bytes_below(word, 0x20) | (word & high_bits);
}

// Eight bytes with the first of them lowest, whatever the machine's byte order.
std::uint64_t load_word(const char* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        word = std::byteswap(word);
    }
    return word;
}

// The first byte from `at` on that ends a run of plain string content, or a place less than
// eight bytes before `end` when there is none before it.
const char* skip_plain_content(const char* at, const char* end) {
#if defined(__SSE2__)
    // Sixteen bytes at a time: a signed comparison with 0x20 takes in the control bytes and
    // every byte from 0x80 up.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    while (end - at >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i ends = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
            _mm_cmplt_epi8(bytes, space));
        if (const int mask = _mm_movemask_epi8(ends)) {
            return at + std::countr_zero(static_cast<unsigned>(mask));
        }
        at += 16;
    }
#endif
    while (end - at >= 8) {
        if (const std::uint64_t ends = run_ends(load_word(at))) {
            return at + std::countr_zero(ends) / 8;
        }
        at += 8;
    }
    return at;
}

void append_utf8(std::string& out, char32_t code_point) {
    const auto byte = [&](char32_t bits) { out += static_cast<char>(bits); };
    if (code_point < 0x80) {
        byte(code_point);
    } else if (code_point < 0x800) {
        byte(0xC0 | (code_point >> 6));
        byte(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        byte(0xE0 | (code_point >> 12));
        byte(0x80 | ((code_point >> 6) & 0x3F));
        byte(0x80 | (code_point & 0x3F));
    } else {
        byte(0xF0 | (code_point >> 18));
        byte(0x80 | ((code_point >> 12) & 0x3F));
        byte(0x80 | ((code_point >> 6) & 0x3F));
        byte(0x80 | (code_point & 0x3F));
    }
}

constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Whether a number that no double can hold (`text` without its sign) is too large for one
// rather than too small: its first significant digit's decimal place, exponent included, is
// far from zero either way by then.
bool is_too_large(std::string_view text) {
    std::size_t at = 0;
    std::int64_t place = 0;
    while (at < text.size() && text[at] == '0') {
        ++at;
    }
    while (at < text.size() && is_digit(text[at])) {
        ++place;
        ++at;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        if (place == 0) {
            while (at < text.size() && text[at] == '0') {
                --place;
                ++at;
            }
        }
        while (at < text.size() && is_digit(text[at])) {
            ++at;
        }
    }
    if (at < text.size()) {  // the exponent
        ++at;
        const bool negative = text[at] == '-';
        if (text[at] == '-' || text[at] == '+') {
            ++at;
        }
        std::int64_t exponent = 0;
        for (; at < text.size() && exponent < 1'000'000'000; ++at) {
            exponent = exponent * 10 + (text[at] - '0');
        }
        place += negative ? -exponent : exponent;
    }
    return place > 0;
}

enum class Step { value, end, error };

class Reader {
public:
    Reader(std::string_view text, std::size_t max_depth)
        : at_(text.data()), end_(text.data() + text.size()), max_depth_(max_depth) {}

    std::expected<json, JsonReadError> read();

private:
    // An array or object being kept, and which of its values nest too deep: a later member of
    // the same name replaces one that does, as it replaces any other.
    struct Level {
        json* container;
        bool is_object;
        std::string key;  // the member being read
        std::set<std::string, std::less<>> too_deep_members;
        bool holds_too_deep_element = false;

        bool holds_too_deep() const {
            return is_object ? !too_deep_members.empty() : holds_too_deep_element;
        }
    };

    bool skipping() const { return !skipped_.empty(); }
    bool innermost_is_object() const {
        return skipping() ? skipped_.back() : levels_.back().is_object;
    }

    Step read_value();
    Step open_level(bool is_object);
    Step after_value();
    void close_level();
    bool begin_member();
    void begin_element();
    void note_value_end();

    bool read_string(std::string& out);
    bool read_escape(std::string& out);
    std::optional<char32_t> read_hex4();
    bool read_number();
    bool read_literal(std::string_view word, json value);
    void store(json value) {
        if (target_) {
            *target_ = std::move(value);
        }
    }

    void skip_space() {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) {
            ++at_;
        }
    }
    bool take(char c) {
        if (at_ == end_ || *at_ != c) {
            return false;
        }
        ++at_;
        return true;
    }

    const char* at_;
    const char* end_;
    std::size_t max_depth_;
    std::vector<Level> levels_;  // at most `max_depth_` of them
    // The levels past `max_depth_`, whether each is an object: their values are checked but not
    // kept.
    std::vector<bool> skipped_;
    json* target_ = nullptr;       // where the value being read goes; null when it is not kept
    std::string skipped_text_;     // the strings of values that are not kept
    bool value_too_deep_ = false;  // of the value that has just ended
    std::optional<std::string> too_deep_member_;  // of the outermost object, once it has ended
};

std::expected<json, JsonReadError> Reader::read() {
    if (end_ - at_ >= 3 && std::string_view(at_, 3) == "\xEF\xBB\xBF") {
        at_ += 3;
    }
    json root;
    target_ = &root;
    Step step = Step::value;
    while (step == Step::value) {
        step = read_value();
    }
    skip_space();
    if (step == Step::error || at_ != end_) {
        return std::unexpected(JsonReadError{.kind = JsonReadError::Kind::malformed, .member = {}});
    }
    if (value_too_deep_) {
        return std::unexpected(
            JsonReadError{.kind = JsonReadError::Kind::too_deep, .member = too_deep_member_});
    }
    return root;
}

// Reads one value, or opens the array or object it is and reads up to its first value.
Step Reader::read_value() {
    skip_space();
    if (at_ == end_) {
        return Step::error;
    }
    bool read = false;
    switch (*at_) {
        case '{':
            ++at_;
            return open_level(true);
        case '[':
            ++at_;
            return open_level(false);
        case '"':
            ++at_;
            if (target_) {
                *target_ = json::string_t();
                read = read_string(target_->get_ref<json::string_t&>());
            } else {
                read = read_string(skipped_text_);
            }
            break;
        case 't':
            read = read_literal("true", json(true));
            break;
        case 'f':
            read = read_literal("false", json(false));
            break;
        case 'n':
            read = read_literal("null", json(nullptr));
            break;
        default:
            read = read_number();
            break;
    }
    return read ? after_value() : Step::error;
}

Step Reader::open_level(bool is_object) {
    if (skipping() || levels_.size() == max_depth_) {
        skipped_.push_back(is_object);
        target_ = nullptr;
    } else {
        *target_ = is_object ? json::object() : json::array();
        levels_.push_back(
            {.container = target_, .is_object = is_object, .key = {}, .too_deep_members = {}});
    }
    skip_space();
    if (take(is_object ? '}' : ']')) {
        close_level();
        return after_value();
    }
    if (is_object) {
        return begin_member() ? Step::value : Step::error;
    }
    begin_element();
    return Step::value;
}

// After a complete value: reads separators and closing brackets up to the next value or the end.
Step Reader::after_value() {
    while (skipping() || !levels_.empty()) {
        note_value_end();
        skip_space();
        const bool is_object = innermost_is_object();
        if (take(',')) {
            if (is_object) {
                return begin_member() ? Step::value : Step::error;
            }
            begin_element();
            return Step::value;
        }
        if (!take(is_object ? '}' : ']')) {
            return Step::error;
        }
        close_level();
    }
    return Step::end;
}

void Reader::close_level() {
    if (skipping()) {
        skipped_.pop_back();
        value_too_deep_ = !skipping();  // the outermost level past the limit has ended
        return;
    }
    Level& level = levels_.back();
    value_too_deep_ = level.holds_too_deep();
    if (levels_.size() == 1 && value_too_deep_ && level.is_object) {
        too_deep_member_ = *level.too_deep_members.begin();
    }
    levels_.pop_back();
}

// Reads a member's name and the colon after it; the member's value is read next.
bool Reader::begin_member() {
    skip_space();
    std::string& key = skipping() ? skipped_text_ : levels_.back().key;
    if (!take('"') || !read_string(key)) {
        return false;
    }
    skip_space();
    if (!take(':')) {
        return false;
    }
    // As in the JSON library, a later member of the same name replaces the earlier one.
    target_ = skipping() ? nullptr : &levels_.back().container->get_ref<json::object_t&>()[key];
    return true;
}

void Reader::begin_element() {
    target_ =
        skipping() ? nullptr : &levels_.back().container->get_ref<json::array_t&>().emplace_back();
}

// A value has ended directly inside the innermost open level.
void Reader::note_value_end() {
    if (skipping()) {
        return;
    }
    Level& level = levels_.back();
    if (!level.is_object) {
        level.holds_too_deep_element = level.holds_too_deep_element || value_too_deep_;
    } else if (value_too_deep_) {
        level.too_deep_members.insert(level.key);
    } else if (!level.too_deep_members.empty()) {
        level.too_deep_members.erase(level.key);
    }
    value_too_deep_ = false;
}

// Reads string content after the opening quote, up to and including the closing one.
bool Reader::read_string(std::string& out) {
    out.clear();
    const char* run = at_;  // the start of the plain content not yet appended
    for (;;) {
        at_ = skip_plain_content(at_, end_);
        if (at_ == end_) {
            return false;
        }
        const auto byte = static_cast<unsigned char>(*at_);
        if (byte == '"') {
            out.append(run, at_);
            ++at_;
            return true;
        }
        if (byte == '\\') {
            out.append(run, at_);
            ++at_;
            if (!read_escape(out)) {
                return false;
            }
            run = at_;
        } else if (byte < 0x20) {
            return false;
        } else if (byte >= 0x80) {
            const auto code_point = textkit::first_code_point(
                std::string_view(at_, static_cast<std::size_t>(end_ - at_)));
            if (!code_point.value) {
                return false;
            }
            at_ += code_point.bytes.size();
        } else {
            ++at_;
        }
    }
}

bool Reader::read_escape(std::string& out) {
    if (at_ == end_) {
        return false;
    }
    switch (*at_++) {
        case '"':
            out += '"';
            return true;
        case '\\':
            out += '\\';
            return true;
        case '/':
            out += '/';
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
            break;
        default:
            return false;
    }
    auto unit = read_hex4();
    if (!unit || (*unit >= 0xDC00 && *unit <= 0xDFFF)) {
        return false;
    }
    char32_t code_point = *unit;
    if (*unit >= 0xD800 && *unit <= 0xDBFF) {
        if (!take('\\') || !take('u')) {
            return false;
        }
        const auto low = read_hex4();
        if (!low || *low < 0xDC00 || *low > 0xDFFF) {
            return false;
        }
        code_point = 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
    }
    append_utf8(out, code_point);
    return true;
}

std::optional<char32_t> Reader::read_hex4() {
    if (end_ - at_ < 4) {
        return std::nullopt;
    }
    char32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = *at_++;
        char32_t digit = 0;
        if (is_digit(c)) {
            digit = static_cast<char32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<char32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<char32_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    return value;
}

// A number as the JSON library reads it: an unsigned integer when it is a non-negative integer
// that fits, a signed one when it is a negative integer that fits, else a double, and refused
// when it is too large for a double.
bool Reader::read_number() {
    const char* start = at_;
    const auto digits = [&] {
        const char* first = at_;
        while (at_ != end_ && is_digit(*at_)) {
            ++at_;
        }
        return at_ != first;
    };
    const bool negative = take('-');
    if (take('0')) {
        // A leading zero stands alone; a digit after it is refused as the next token.
    } else if (!digits()) {
        return false;
    }
    bool integral = true;
    if (take('.')) {
        integral = false;
        if (!digits()) {
            return false;
        }
    }
    if (take('e') || take('E')) {
        integral = false;
        if (!take('+')) {
            take('-');
        }
        if (!digits()) {
            return false;
        }
    }
    if (integral && negative) {
        std::int64_t value = 0;
        if (std::from_chars(start, at_, value).ec == std::errc()) {
            store(json(value));
            return true;
        }
    } else if (integral) {
        std::uint64_t value = 0;
        if (std::from_chars(start, at_, value).ec == std::errc()) {
            store(json(value));
            return true;
        }
    }
    double value = 0;
    const auto result = std::from_chars(start, at_, value);
    if (result.ec == std::errc::result_out_of_range) {
        const std::string_view magnitude(
            start + (negative ? 1 : 0), static_cast<std::size_t>(at_ - start) - (negative ? 1 : 0));
        if (is_too_large(magnitude)) {
            return false;
        }
        value = negative ? -0.0 : 0.0;
    } else if (result.ec != std::errc() || !std::isfinite(value)) {
        return false;
    }
    store(json(value));
    return true;
}

bool Reader::read_literal(std::string_view word, json value) {
    if (static_cast<std::size_t>(end_ - at_) < word.size() ||
        std::string_view(at_, word.size()) != word) {
        return false;
    }
    at_ += word.size();
    store(std::move(value));
    return true;
}

}  // namespace

std::expected<nlohmann::json, JsonReadError> read_json(std::string_view text,
                                                       std::size_t max_depth) {
    return Reader(text, max_depth).read();
}

}  // namespace framework::detail
