#include "dispatch.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/thread_pool.hpp>

#include "app_window.hpp"
#include "panel_window.hpp"

namespace solvane::shell {

namespace commands {
namespace {

// Takes the calling window, then answers with `command`'s reply for it.
void with_calling_window(framework::CommandCall& call,
                         framework::CommandReply (*command)(const framework::ShellWindow&)) {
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

void open_app_window(framework::CommandCall& call) {
    auto url = call.required_string("url");
    if (!url) {
        call.reject(std::move(url.error()));
        return;
    }
    call.reply(ormel_open_app_window(*url));
}

}  // namespace commands

const CommandEntry* find_command(std::string_view command) {
    for (const auto& entry : COMMAND_TABLE) {
        if (entry.name == command) {
            return &entry;
        }
    }
    return nullptr;
}

bool dispatch_command(framework::CommandCall& call) {
    const CommandEntry* entry = find_command(call.command());
    if (entry == nullptr) {
        return false;
    }
    if (const auto* run_inline = std::get_if<InlineCommand>(&entry->run)) {
        (*run_inline)(call);
        return true;
    }
    const auto task = std::get<TaskCommand>(entry->run);
    asio::thread_pool& runtime = call.app().async_runtime();
    asio::co_spawn(runtime, task(std::move(call)), asio::detached);
    return true;
}

}  // namespace solvane::shell
