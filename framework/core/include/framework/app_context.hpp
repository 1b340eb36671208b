#pragma once
// What an application hands the framework when it is built: configuration, identity,
// embedded assets, default icon, access-control data and the page-API switch.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/acl.hpp"
#include "framework/assets.hpp"

namespace framework {

struct ShellConfig {
    std::optional<std::string> product_name;
    std::string version;
    std::string identifier;  // reverse-domain application identifier
    std::optional<std::string> publisher;
    std::string frontend_dist;              // front-end folder, stored as written
    std::vector<std::string> bundle_icons;  // icon file paths, in order
    bool with_global_api = false;           // add the global page-API script to every page
    bool freeze_prototype = false;
};

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre;    // pre-release part, without "-"
    std::string build;  // build metadata, without "+"
    bool operator==(const SemVer&) const = default;
};

enum class SemVerError { malformed };
std::expected<SemVer, SemVerError> parse_semver(std::string_view text);
std::string to_string(const SemVer& version);

struct PackageIdentity {
    std::string name;
    SemVer version;
    std::string authors;
    std::string description;
    std::string snake_case_name;  // the product name in snake case ("ormel_solvane")
};

// RGBA pixels, 8 bits a channel, not premultiplied, rows top to bottom.
struct WindowIcon {
    std::span<const std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct AppContext {
    ShellConfig config;
    AssetTable assets;
    std::optional<WindowIcon> default_window_icon;
    std::optional<std::vector<std::uint8_t>> app_icon;
    PackageIdentity package;
    std::map<std::string, PermissionCatalog> catalogs;
    CommandGrantTable granted_commands;
    CommandGrantTable denied_commands;
    bool has_app_acl = false;
    std::optional<std::vector<std::string>> global_api_scripts;
};

}  // namespace framework
