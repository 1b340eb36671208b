#pragma once
// The app-window command family: starting a second copy of the program on a home-host
// address.

#include <expected>
#include <string>
#include <string_view>

#include "framework/command.hpp"

namespace solvane::shell {

// The address a second copy is started with: `url` in the URL parser's serialised form when
// it is an https address on the panel address's host; else the command's error text.
std::expected<std::string, std::string> app_window_address(std::string_view url,
                                                           std::string_view panel_url);

// Starts the program's own executable with the serialised address as its one argument,
// inheriting the standard streams, and lets it go. Null once it has started.
framework::CommandReply ormel_open_app_window(std::string_view url);

namespace commands {
// ormel_open_app_window: the "url" argument, then ormel_open_app_window.
void open_app_window(framework::CommandCall& call);
}  // namespace commands

}  // namespace solvane::shell
