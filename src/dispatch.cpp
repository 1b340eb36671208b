/*
 * Looks up a command by name and either runs it on the calling thread or spawns it as a detached
 * coroutine on the async runtime.
 */
#include "dispatch.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/thread_pool.hpp>

namespace solvane::shell {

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
    // Fetched before the call is moved into the task; after the move the caller's `call` must not
    // be used for this.
    asio::thread_pool& runtime = call.app().async_runtime();
    asio::co_spawn(runtime, task(std::move(call)), asio::detached);
    return true;
}

}  // namespace solvane::shell
