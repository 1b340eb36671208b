/*
 * Answers the gate commands, which succeed only for the main panel window. The functions in
 * `commands` take the window from the call and pass it to the matching `ormel_` function, whose
 * result becomes the reply.
 */
#include "gate/gate_commands.hpp"

#include "panel_window.hpp"

namespace solvane::shell {

framework::CommandReply ormel_gate_open(const framework::ShellWindow& window) {
    // The check comes before any effect, so a call from another window gets an error and shows
    // nothing.
    if (!is_main_panel_window(window)) {
        return std::unexpected(std::string("gate: not the application's own page"));
    }
    if (auto shown = window.run(framework::op::Show{}); !shown) {
        return std::unexpected(shown.error().message);
    }
    // A null value is the success reply; errors travel as `std::unexpected` with a text.
    return nullptr;
}

framework::CommandReply ormel_gate_show(const framework::ShellWindow& window) {
    return ormel_gate_open(window);
}

framework::CommandReply ormel_app_ready(const framework::ShellWindow& window) {
    if (!is_main_panel_window(window)) {
        return std::unexpected(std::string("ready: not the application's own page"));
    }
    return nullptr;
}

namespace commands {
namespace {

// Takes the calling window, then answers with `command`'s reply for it.
void with_calling_window(framework::CommandCall& call,
                         framework::CommandReply (*command)(const framework::ShellWindow&)) {
    // Each path answers the call once: a missing window rejects it and returns before `command`
    // could dereference it.
    auto window = call.calling_window();
    if (!window) {
        call.reject(std::move(window.error()));
        return;
    }
    call.reply(command(*window));
}

}  // namespace

void gate_open(framework::CommandCall& call) {
    with_calling_window(call, &ormel_gate_open);
}
void gate_show(framework::CommandCall& call) {
    with_calling_window(call, &ormel_gate_show);
}
void app_ready(framework::CommandCall& call) {
    with_calling_window(call, &ormel_app_ready);
}

}  // namespace commands

}  // namespace solvane::shell
