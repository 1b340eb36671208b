#pragma once
// The panel address and the home-host rule every check of the shell compares addresses by.

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "solvane/build_settings.hpp"
#include "urlkit/url.hpp"

namespace solvane::shell {

// The fixed address of the Solvane panel on the home host.
inline const std::string PANEL_URL =
    "https://" + std::string(build::home_host) + "/app/solvane?standalone=1&sv=1.0.0.2";

// True when `url` is an https address with a host whose text equals the panel address's host
// byte for byte. Port, user information, path, query and fragment are not compared.
bool is_on_panel_host(const urlkit::Url& url, const urlkit::Url& panel);

// Why an address handed to a command is refused; each command words these itself.
enum class PanelHostRefusal { no_panel_address, bad_address, foreign_host };

// An address on the panel's host, serialised, and the panel address it was checked against.
struct PanelHostAddress {
    std::string address;
    std::string panel_address;
};

// Parses `panel_url`, then `url`, and keeps `url` only when it is on the panel's host.
std::expected<PanelHostAddress, PanelHostRefusal> address_on_panel_host(std::string_view url,
                                                                        std::string_view panel_url);

// The address the main window opens first: argument 1, exactly as passed, when it parses as an
// https address on the panel's host; the panel address otherwise. `arguments` holds the
// program path first; arguments after argument 1 are never looked at.
std::string choose_start_address(std::span<const std::string> arguments,
                                 std::string_view panel_url = PANEL_URL);

}  // namespace solvane::shell
