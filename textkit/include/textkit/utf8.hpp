#pragma once
// UTF-8 texts as the shell reads them from the command line and from other programs.

#include <string>
#include <string_view>
#include <vector>

namespace solvane::shell {

// The bytes read as UTF-8, each invalid sequence replaced by U+FFFD.
std::string utf8_with_replacement(std::string_view bytes);

// The pieces of a UTF-8 text between runs of Unicode White_Space characters; no piece is
// empty.
std::vector<std::string> split_at_white_space(std::string_view utf8);

}  // namespace solvane::shell
