/*
 * Builds the main window's script by filling the template's placeholders in a single pass from
 * left to right.
 */
#include "init_script.hpp"

#include <array>

#include "quoted_form.hpp"

namespace solvane::shell {

std::string fill_template(std::string_view text, std::span<const TemplateValue> values) {
    std::string out;
    std::size_t position = 0;
    while (position < text.size()) {
        bool replaced = false;
        if (text[position] == '{') {
            for (const auto& [name, value] : values) {
                auto rest = text.substr(position + 1);
                // The closing brace must follow the name directly, so a value named "start" would
                // not match "{start_address}".
                if (rest.starts_with(name) && rest.substr(name.size()).starts_with('}')) {
                    out += value;
                    // Skips the name and both braces; the value went straight to `out` and is not
                    // scanned again.
                    position += name.size() + 2;
                    replaced = true;
                    break;
                }
            }
        }
        // A brace that opens no known placeholder is copied like other text.
        if (!replaced) {
            out += text[position++];
        }
    }
    return out;
}

std::string main_init_script(std::string_view start_address, std::string_view boot_language,
                             std::string_view bridge_script) {
    // Named locals, because the array holds only views, which would dangle on temporaries. The
    // bridge script is code and goes in unquoted.
    const std::string start = quoted_form(start_address);
    const std::string language = quoted_form(boot_language);
    const std::array<TemplateValue, 3> values{TemplateValue{"start_address", start},
                                              TemplateValue{"boot_language", language},
                                              TemplateValue{"bridge_script", bridge_script}};
    return fill_template(MAIN_INIT_TEMPLATE, values);
}

}  // namespace solvane::shell
