#pragma once
// Noticing a sign-out made by another of the platform's programs.

#include <string>

#include "framework/window.hpp"

namespace solvane::shell::signin {

// Installs the main window's focus handler and starts the watcher thread, each with its own
// window handle and copy of the start address. Until the watcher exists this installs nothing.
void start_signed_out_elsewhere_watch(const framework::ShellWindow& main_window,
                                      const std::string& start_address);

}  // namespace solvane::shell::signin
