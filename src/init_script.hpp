#pragma once
// The main window's initialization script.

#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "scripts/page_scripts.hpp"

namespace solvane::shell {

// The desktop bridge page script, unchanged.
inline const std::string_view BRIDGE_SCRIPT = scripts::bridge_script();

// Placeholders in braces are filled with the values of the same name.
inline constexpr std::string_view MAIN_INIT_TEMPLATE =
    "window.__OM_PANEL_URL={start_address};\n"
    "window.__OM_BOOT_LANG={boot_language};\n"
    "{bridge_script}";

using TemplateValue = std::pair<std::string_view, std::string_view>;

// `text` with each "{name}" of `values` replaced by its value. Only the template's own text is
// searched, so a value that holds a placeholder's name stays as it is.
std::string fill_template(std::string_view text, std::span<const TemplateValue> values);

// MAIN_INIT_TEMPLATE filled with the start address and the boot language in quoted form and
// the bridge script.
std::string main_init_script(std::string_view start_address, std::string_view boot_language,
                             std::string_view bridge_script = BRIDGE_SCRIPT);

}  // namespace solvane::shell
