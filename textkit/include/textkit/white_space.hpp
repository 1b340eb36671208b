#pragma once
// Texts split and trimmed at the code points with the Unicode White_Space property.

#include <string>
#include <string_view>
#include <vector>

namespace textkit {

// True for the code points with the Unicode White_Space property.
bool is_white_space(char32_t code_point);

// The text without the Unicode white space at both of its ends. An ill-formed UTF-8
// subsequence counts as not white space, so trimming stops there.
std::string_view trim_white_space(std::string_view text);

// The pieces of a UTF-8 text between runs of white space; no piece is empty.
std::vector<std::string> split_at_white_space(std::string_view text);

}  // namespace textkit
