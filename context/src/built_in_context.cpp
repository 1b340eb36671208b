#include "context/built_in_context.hpp"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "context/access.hpp"
#include "embedded/placeholder_page_br.hpp"
#include "embedded/window_icon_rgba.hpp"
#include "framework/core_catalogs.hpp"
#include "framework/page_api.hpp"
#include "platform/process.hpp"
#include "solvane/build_settings.hpp"

namespace solvane::context {

namespace {

constexpr std::string_view product_name = "Ormel-solvane";
constexpr std::string_view version_text = "1.0.0";
constexpr std::array<std::string_view, 5> bundle_icon_names{
    "32x32.png", "128x128.png", "128x128@2x.png", "icon.png", "icon.ico"};

constexpr std::uint32_t icon_side = 16;
static_assert(embedded::window_icon_rgba.size() == std::size_t{icon_side} * icon_side * 4);

// The context is made of constants: a failure here is a broken build, not a condition to
// recover from, so it ends the process without unwinding anything.
[[noreturn]] void fatal(std::string_view what) {
    platform::end_process_with_message("fatal: application context: " + std::string(what),
                                       EXIT_FAILURE);
}

std::string_view grant_error_text(framework::GrantError error) {
    switch (error) {
        case framework::GrantError::unknown_permission:
            return "the grant names an unknown permission";
        case framework::GrantError::cyclic_set:
            return "a permission set contains itself";
        case framework::GrantError::malformed_label_pattern:
            return "a window label pattern does not parse";
        case framework::GrantError::malformed_url_pattern:
            return "a URL pattern does not parse";
    }
    return "the grant does not resolve";
}

}  // namespace

framework::AssetTable embedded_asset_table() {
    return framework::AssetTable({{"/index.html", embedded::placeholder_page_br}});
}

framework::WindowIcon default_window_icon() {
    return {embedded::window_icon_rgba, icon_side, icon_side};
}

framework::ShellConfig shell_config() {
    framework::ShellConfig config;
    config.product_name = std::string(product_name);
    config.version = std::string(version_text);
    config.identifier = std::string(build::identifier);
    config.publisher = std::nullopt;
    config.frontend_dist = "../dist-stub";
    for (std::string_view name : bundle_icon_names) {
        config.bundle_icons.push_back(std::string(build::icon_dir) + "/" + std::string(name));
    }
    config.with_global_api = true;
    config.freeze_prototype = false;
    return config;
}

framework::PackageIdentity package_identity() {
    auto version = framework::parse_semver(version_text);
    if (!version) {
        fatal("the package version does not parse");
    }
    return {
        .name = std::string(product_name),
        .version = std::move(*version),
        .authors = "Ormel",
        .description = "Ormel desktop standalone \u2014 solvane",
        .snake_case_name = "ormel_solvane",
    };
}

framework::AppContext build_app_context(framework::AssetTable assets) {
    framework::AppContext context;
    context.config = shell_config();
    context.assets = std::move(assets);
    context.package = package_identity();
    context.catalogs = all_catalogs();
    auto grant = build_grant_table(build_hosts(), context.catalogs);
    if (!grant) {
        fatal(grant_error_text(grant.error()));
    }
    context.granted_commands = std::move(grant->granted);
    context.denied_commands = std::move(grant->denied);
    context.default_window_icon = default_window_icon();
    context.app_icon = std::nullopt;
    context.has_app_acl = true;
    context.global_api_scripts =
        std::vector<std::string>{std::string(framework::global_api_script())};
    return context;
}

}  // namespace solvane::context
