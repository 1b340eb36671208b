// The offline page's script: whatever the start address holds, an HTML reader ends the script
// only at the page's own closing tag, and the address literal is read back by the language's
// grammar (strict code too) as exactly the address.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "offline/offline_page.hpp"
#include "script_literal.hpp"

namespace {

std::string lower_ascii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + ('a' - 'A'));
        }
    }
    return lower;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using solvane::fuzzing::code_points_of;
    const std::string address(reinterpret_cast<const char*>(data), size);
    const std::string page = solvane::shell::offline_page({"T", address}, 12);

    // In a script element, "</script" ends it and "<!--" changes how a later one is read.
    constexpr std::string_view opening = "<script>";
    constexpr std::string_view ending = "</script></body></html>";
    const std::size_t script_from = page.find(opening) + opening.size();
    if (!page.ends_with(ending) || script_from < opening.size()) {
        std::abort();
    }
    const std::string script = lower_ascii(
        std::string_view(page).substr(script_from, page.size() - ending.size() - script_from));
    if (script.find("</script") != std::string::npos || script.find("<!--") != std::string::npos) {
        std::abort();
    }

    constexpr std::string_view before = "\n</main><script>\nvar U=";
    const std::size_t literal_at = page.find(before);
    if (literal_at == std::string::npos) {
        std::abort();
    }
    const auto literal = solvane::fuzzing::read_string_literal(
        std::string_view(page).substr(literal_at + before.size()));
    if (!literal || literal->value != code_points_of(address) ||
        !literal->rest.starts_with(";function go(){location.replace(U);}\n")) {
        std::abort();
    }
    return 0;
}
