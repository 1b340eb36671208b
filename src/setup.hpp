#pragma once
// The setup step: runs once on the main thread when the event loop starts and builds the
// main window.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "framework/app.hpp"
#include "framework/error.hpp"
#include "framework/window.hpp"

namespace solvane::shell {

// What `main` hands the setup step.
struct SetupInputs {
    std::string title;
    std::string start_address;
};

// What the main window loads first: `first_address` as an external address when it begins
// with "http" (nullopt when it then does not parse), else the embedded page "index.html".
std::optional<framework::WindowAddress> main_window_address(std::string_view first_address);

// The main window's spec: label "main", 1280 by 800, at least 480 by 360, maximized and
// visible, without the framework's own drop handling, with one initialization script.
framework::WindowSpec main_window_spec(framework::WindowAddress address, std::string title,
                                       std::string init_script);

std::expected<void, framework::Error> setup_app(const framework::ShellHandle& app,
                                                SetupInputs inputs);

}  // namespace solvane::shell
