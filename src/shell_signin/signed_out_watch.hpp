#pragma once
// Noticing a sign-out made by another of the platform's programs: a newer stamp in the sign-out
// marker clears the main window's browsing data and sends it back to the start address.

#include <chrono>
#include <string>

#include "framework/window.hpp"

namespace solvane::shell::shell_signin {

inline constexpr std::chrono::milliseconds signin_watch_interval{1500};

// One check: when the marker holds a stamp newer than the last one seen, takes it as seen,
// logs, clears the main window's browsing data and then navigates it to the start address.
// True while the main window's webview still answers: the navigation was handed over, or (with
// nothing to do, or a start address that does not parse) its current address could be read.
bool check_signed_out_elsewhere(const framework::ShellWindow& main_window,
                                const std::string& start_address);

// The watcher thread's body: a check every 1.5 seconds, the first 1.5 seconds after the start,
// until a check gives false.
void signin_watch_loop(const framework::ShellWindow& main_window, const std::string& start_address);

// Installs the main window's focus handler (a check each time the window gains focus) and
// starts the watcher thread, each with its own window handle and copy of the start address.
void start_signed_out_elsewhere_watch(const framework::ShellWindow& main_window,
                                      const std::string& start_address);

}  // namespace solvane::shell::shell_signin
