#pragma once
// The program's own permission catalogue and the access grant of the panel's pages.

#include <array>
#include <expected>
#include <map>
#include <string>
#include <string_view>

#include "framework/acl.hpp"

namespace solvane::context {

// The program's 20 commands, in byte order.
inline constexpr std::array<std::string_view, 20> program_commands{
    "ormel_app_ready",
    "ormel_gate_open",
    "ormel_gate_show",
    "ormel_open_app_window",
    "ormel_open_window",
    "ormel_signin_forget",
    "ormel_signin_forget_here",
    "ormel_signin_mint",
    "ormel_signin_share",
    "ormel_signin_state",
    "ormel_update_begin",
    "ormel_update_chunk",
    "ormel_update_install",
    "ormel_window_ctl",
    "tts_available",
    "tts_speak",
    "tts_stop",
    "zelk_devtools",
    "zelk_private_window",
    "zelk_set_options",
};

// "__app-acl__": an allow- and a deny- permission per program command, no default set.
framework::PermissionCatalog app_catalog();

// The program's catalogue and the framework's ten core catalogues.
std::map<std::string, framework::PermissionCatalog> all_catalogs();

// The hosts the grant names. Both hosts lie under the home domain.
struct GrantHosts {
    std::string home_host;
    std::string second_host;
    std::string home_domain;
};

// The hosts of this build's settings.
GrantHosts build_hosts();

// The grant as designed: local pages and https pages on the two hosts and any subdomain of
// the home domain, in windows labelled main, ormel-battle-* or private-*, with the core
// default set and the program's 20 allow- permissions.
framework::AccessGrant designed_grant(const GrantHosts& hosts);

// The designed grant resolved through the catalogues into the granted and denied tables.
std::expected<framework::ResolvedGrant, framework::GrantError> build_grant_table(
    const GrantHosts& hosts, const std::map<std::string, framework::PermissionCatalog>& catalogs);

}  // namespace solvane::context
