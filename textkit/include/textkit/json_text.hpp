#pragma once
// Checks on JSON text that the JSON library does not make itself.

#include <string_view>

namespace textkit {

// The JSON library ends its input at a NUL byte, so whatever follows one would go unread. JSON
// text never holds a NUL: outside strings it is no token, inside them it must be escaped.
constexpr bool holds_nul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

}  // namespace textkit
