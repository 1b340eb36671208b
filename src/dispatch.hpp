#pragma once
// The command dispatcher: the one place where the shell's commands meet the framework.

#include <array>
#include <asio/awaitable.hpp>
#include <string_view>
#include <variant>

#include "framework/command.hpp"
#include "gate/gate_commands.hpp"
#include "shell_signin/signin_commands.hpp"
#include "speech/speech_commands.hpp"
#include "update/update_commands.hpp"
#include "window/app_window_commands.hpp"
#include "window/window_commands.hpp"

namespace solvane::shell {

// A command answered on the delivering (UI) thread before the dispatcher returns.
using InlineCommand = void (*)(framework::CommandCall& call);
// A command run as a task on the async runtime; it owns the call and answers it when it ends.
using TaskCommand = asio::awaitable<void> (*)(framework::CommandCall call);

struct CommandEntry {
    std::string_view name;
    std::variant<InlineCommand, TaskCommand> run;
};

// Each command family keeps its commands in a file named after it.

// The commands the shell handles, matched by exact name. A name the grant admits but this
// table lacks gets the framework's not-found error.
inline constexpr std::array COMMAND_TABLE{
    CommandEntry{"ormel_window_ctl", &commands::window_ctl},
    CommandEntry{"ormel_open_window", &commands::open_window},
    CommandEntry{"ormel_open_app_window", &commands::open_app_window},
    CommandEntry{"ormel_gate_open", &commands::gate_open},
    CommandEntry{"ormel_gate_show", &commands::gate_show},
    CommandEntry{"ormel_app_ready", &commands::app_ready},
    CommandEntry{"tts_available", &commands::tts_available},
    CommandEntry{"tts_speak", &commands::tts_speak},
    CommandEntry{"tts_stop", &commands::tts_stop},
    CommandEntry{"ormel_update_begin", &commands::update_begin},
    CommandEntry{"ormel_update_chunk", &commands::update_chunk},
    CommandEntry{"ormel_update_install", &commands::update_install},
    CommandEntry{"ormel_signin_mint", &commands::signin_mint},
    CommandEntry{"ormel_signin_share", &commands::signin_share},
    CommandEntry{"ormel_signin_state", &commands::signin_state},
    CommandEntry{"ormel_signin_forget", &commands::signin_forget},
    CommandEntry{"ormel_signin_forget_here", &commands::signin_forget_here},
};

// The entry whose name equals `command` byte for byte, or nullptr.
const CommandEntry* find_command(std::string_view command);

// Handles one call: runs an inline command to its end, or starts a task command on the async
// runtime with the whole call. False, with the call untouched, when no command has the name.
bool dispatch_command(framework::CommandCall& call);

}  // namespace solvane::shell
