#include "textkit/white_space.hpp"

#include <unicode/uchar.h>

#include <algorithm>

#include "textkit/utf8.hpp"

namespace textkit {

bool is_white_space(char32_t code_point) {
    return u_isUWhiteSpace(static_cast<UChar32>(code_point)) != 0;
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
