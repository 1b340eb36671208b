// The page globals of the initialization scripts: each is one string literal, read back by the
// language's grammar (strict code too) as exactly its text, and nothing else stands between
// the fixed pieces of the script.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "init_script.hpp"
#include "script_literal.hpp"
#include "window/window_commands.hpp"

namespace {

using solvane::fuzzing::code_points_of;
using solvane::fuzzing::read_string_literal;

// `script` from `at` holds `prefix`, a literal whose value is `text`, and `suffix`; gives what
// follows them.
std::string_view expect_global(std::string_view script, std::string_view prefix,
                               std::string_view text, std::string_view suffix) {
    if (!script.starts_with(prefix)) {
        std::abort();
    }
    const auto literal = read_string_literal(script.substr(prefix.size()));
    if (!literal || literal->value != code_points_of(text) || !literal->rest.starts_with(suffix)) {
        std::abort();
    }
    return literal->rest.substr(suffix.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const std::string start = provider.ConsumeRandomLengthString();
    const std::string language = provider.ConsumeRemainingBytesAsString();

    const std::string main = solvane::shell::main_init_script(start, language, "BRIDGE");
    std::string_view rest = expect_global(main, "window.__OM_PANEL_URL=", start, ";\n");
    rest = expect_global(rest, "window.__OM_BOOT_LANG=", language, ";\n");
    if (rest != "BRIDGE") {
        std::abort();
    }

    const std::string panel = solvane::shell::panel_init_script(start, "BRIDGE");
    if (expect_global(panel, "window.__OM_PANEL_URL=", start, ";\n") != "BRIDGE") {
        std::abort();
    }
    return 0;
}
