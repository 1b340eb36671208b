#include "framework/uri_scheme.hpp"

#include <algorithm>

namespace framework {

namespace {

char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string SchemeRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (std::ranges::equal(key, name,
                               [](char a, char b) { return ascii_lower(a) == ascii_lower(b); })) {
            return value;
        }
    }
    return {};
}

}  // namespace framework
