#pragma once
// The framework's two custom schemes: one serves the embedded assets (its origin is what the
// access table calls a local page), the other carries command calls from pages.

#include <string>
#include <string_view>

namespace framework {

inline constexpr std::string_view asset_scheme = "app";
inline constexpr std::string_view asset_origin = "app://localhost";
inline constexpr std::string_view ipc_scheme = "ipc";
inline constexpr std::string_view ipc_origin = "ipc://localhost";

// The address of an embedded asset: "index.html" and "/index.html" both give
// "app://localhost/index.html".
std::string embedded_page_url(std::string_view path);

}  // namespace framework
