#pragma once
// The gate command family: the commands that answer only from the main panel window.

#include "framework/command.hpp"
#include "framework/window.hpp"

namespace solvane::shell {

// Shows the calling window (without focusing it) when it is the main panel window.
framework::CommandReply ormel_gate_open(const framework::ShellWindow& window);
framework::CommandReply ormel_gate_show(const framework::ShellWindow& window);

// Null from the main panel window; no other effect.
framework::CommandReply ormel_app_ready(const framework::ShellWindow& window);

namespace commands {
// The same for the calling window of a call.
void gate_open(framework::CommandCall& call);
void gate_show(framework::CommandCall& call);
void app_ready(framework::CommandCall& call);
}  // namespace commands

}  // namespace solvane::shell
