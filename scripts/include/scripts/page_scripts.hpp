#pragma once
// The page scripts the shell injects into its windows, as embedded UTF-8 texts.

#include <string_view>

namespace solvane::scripts {

// The desktop bridge: the last part of every panel window's initialization script.
std::string_view bridge_script();

// The offline page template, with the placeholders {title}, {error_line} and
// {start_address}; its lines are joined by line feeds, with none after the last.
std::string_view offline_page_template();

}  // namespace solvane::scripts
