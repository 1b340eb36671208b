#pragma once
// The command dispatcher: the one place where the shell's commands meet the framework.

#include <array>
#include <asio/awaitable.hpp>
#include <string_view>
#include <variant>

#include "framework/command.hpp"
#include "update_commands.hpp"

namespace solvane::shell {

// A command answered on the delivering (UI) thread before the dispatcher returns.
using InlineCommand = void (*)(framework::CommandCall& call);
// A command run as a task on the async runtime; it owns the call and answers it when it ends.
using TaskCommand = asio::awaitable<void> (*)(framework::CommandCall call);

struct CommandEntry {
    std::string_view name;
    std::variant<InlineCommand, TaskCommand> run;
};

namespace commands {
void gate_open(framework::CommandCall& call);
void gate_show(framework::CommandCall& call);
void app_ready(framework::CommandCall& call);
void open_app_window(framework::CommandCall& call);
}  // namespace commands

// The commands the shell handles, matched by exact name. A name the grant admits but this
// table lacks gets the framework's not-found error.
inline constexpr std::array COMMAND_TABLE{
    CommandEntry{"ormel_open_app_window", &commands::open_app_window},
    CommandEntry{"ormel_gate_open", &commands::gate_open},
    CommandEntry{"ormel_gate_show", &commands::gate_show},
    CommandEntry{"ormel_app_ready", &commands::app_ready},
    CommandEntry{"ormel_update_begin", &commands::update_begin},
    CommandEntry{"ormel_update_chunk", &commands::update_chunk},
    CommandEntry{"ormel_update_install", &commands::update_install},
};

// The entry whose name equals `command` byte for byte, or nullptr.
const CommandEntry* find_command(std::string_view command);

// Handles one call: runs an inline command to its end, or starts a task command on the async
// runtime with the whole call. False, with the call untouched, when no command has the name.
bool dispatch_command(framework::CommandCall& call);

}  // namespace solvane::shell
