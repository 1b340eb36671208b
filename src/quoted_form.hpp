#pragma once
// The quoted form in which the initialization scripts carry texts: a double-quoted script
// string literal whose value is exactly the text.

#include <string>
#include <string_view>

namespace solvane::shell {

// A double quote, each character of `text` as itself or escaped, a double quote:
//  - tab, line feed and carriage return as \t \n \r; the double quote and the backslash
//    behind a backslash;
//  - a grapheme extender from U+0300 up, and every other character that is not printable
//    (general categories Cc Cf Cs Co Cn Zl Zp Zs, the space excepted), as \u{hex}, in
//    lower-case hexadecimal without leading zeros. NUL too is \u{0}: a script reads \0 and a
//    digit after it as one legacy octal escape, and strict code refuses it.
// Bytes that are not well-formed UTF-8 are read as U+FFFD.
std::string quoted_form(std::string_view text);

}  // namespace solvane::shell
