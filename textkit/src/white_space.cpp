#include "textkit/white_space.hpp"

#include <algorithm>
#include <array>

#include "textkit/utf8.hpp"

namespace textkit {

bool is_white_space(char32_t code_point) {
    // The ranges of Unicode's PropList.txt for White_Space, unchanged since Unicode 6.3. Held
    // here rather than asked of ICU so that builds without ICU's library (the Windows one) share
    // the rule; a test compares the table with ICU over every code point.
    struct Range {
        char32_t first;
        char32_t last;
    };
    constexpr std::array<Range, 10> ranges{{{0x0009, 0x000D},
                                            {0x0020, 0x0020},
                                            {0x0085, 0x0085},
                                            {0x00A0, 0x00A0},
                                            {0x1680, 0x1680},
                                            {0x2000, 0x200A},
                                            {0x2028, 0x2029},
                                            {0x202F, 0x202F},
                                            {0x205F, 0x205F},
                                            {0x3000, 0x3000}}};
    return std::ranges::any_of(ranges, [code_point](const Range& range) {
        return code_point >= range.first && code_point <= range.last;
    });
}

namespace {

bool counts_as_white_space(const CodePoint& code_point) {
    return code_point.value && is_white_space(*code_point.value);
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    // One pass: the result runs from the first to the end of the last code point that is not
    // white space.
    std::size_t begin = text.size();
    std::size_t end = 0;
    std::size_t offset = 0;
    for_each_code_point(text, [&](const CodePoint& code_point) {
        const std::size_t start = offset;
        offset += code_point.bytes.size();
        if (!counts_as_white_space(code_point)) {
            begin = std::min(begin, start);
            end = offset;
        }
    });
    if (begin >= end) {
        return text.substr(0, 0);
    }
    return text.substr(begin, end - begin);
}

std::vector<std::string> split_at_white_space(std::string_view text) {
    std::vector<std::string> pieces;
    std::string piece;
    for_each_code_point(text, [&](const CodePoint& code_point) {
        if (!counts_as_white_space(code_point)) {
            piece.append(code_point.bytes);
        } else if (!piece.empty()) {
            pieces.push_back(std::move(piece));
            piece.clear();
        }
    });
    if (!piece.empty()) {
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

}  // namespace textkit
