# Script mode: writes OUTPUT, a header holding the bytes of INPUT as SYMBOL.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}" "#pragma once
// Generated from ${INPUT}; do not edit.
#include <array>

namespace solvane::embedded {
inline constexpr std::array<unsigned char, ${size}> ${SYMBOL}{
    ${bytes}};
}  // namespace solvane::embedded
")
