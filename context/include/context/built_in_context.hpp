#pragma once
// The application context the shell starts with: compiled-in configuration, identity,
// embedded assets, default window icon and access-control data.

#include "framework/app_context.hpp"
#include "framework/assets.hpp"

namespace solvane::context {

// The embedded front-end assets: "/index.html", the placeholder page, stored compressed.
framework::AssetTable embedded_asset_table();

// The 16x16 default window icon, a view of compiled-in pixels.
framework::WindowIcon default_window_icon();

framework::ShellConfig shell_config();

// The package identity; ends the process if the built-in version text does not parse.
framework::PackageIdentity package_identity();

// Builds the whole context once at start-up. Every input is a constant, so any failure
// (a version or pattern that does not parse) prints a message and ends the process at once.
framework::AppContext build_app_context(framework::AssetTable assets);

}  // namespace solvane::context
