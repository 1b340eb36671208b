#pragma once
// The program's start-up: from the command line to the framework's event loop.

#include <string>
#include <vector>

#include "framework/app_context.hpp"
#include "framework/command.hpp"

namespace solvane::shell {

// The command handler the framework is given: forwards every call to the dispatcher.
bool invoke_handler_shim(framework::CommandCall& call);

// Builds the application context from the embedded assets (on the context thread).
framework::AppContext build_app_on_big_stack(framework::AssetTable assets);

// Runs the shell with the command-line arguments (program path first) and gives the process's
// exit status. Fatal start-up errors end the process from inside.
int run_shell(std::vector<std::string> arguments);

}  // namespace solvane::shell
