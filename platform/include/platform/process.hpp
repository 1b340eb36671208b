#pragma once
// Starting other programs, and threads with a stack size of their own choosing.

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_error.hpp"

namespace solvane::platform {

// What a started program's standard stream is connected to.
enum class StreamMode {
    null,     // the null device
    inherit,  // the same stream as this process
    capture,  // a pipe read by this process (output and error only)
};

// How a program is started. `program` is a path when it holds a "/" and otherwise a name
// looked up in PATH.
struct ProcessSpec {
    std::string program;
    std::vector<std::string> arguments;  // without the program itself
    StreamMode input = StreamMode::null;
    StreamMode output = StreamMode::inherit;
    StreamMode error = StreamMode::inherit;
    // Start without a console window of its own (only Windows has them).
    bool no_console_window = false;
};

struct ProcessOutcome {
    // The exit status when the program exited; nullopt when a signal ended it.
    std::optional<int> exit_code;
    std::string output;  // captured standard output (empty unless captured)
    std::string error;   // captured standard error (empty unless captured)
};

// Starts the program and waits for it to end. Capturing standard input is not supported.
std::expected<ProcessOutcome, SystemError> run_and_wait(const ProcessSpec& spec);

// Starts the program and lets go of it: this returns as soon as it has started, nothing waits
// for it, and no trace of it remains in this process once it ends. Captured streams are read
// as the null device.
std::expected<void, SystemError> start_detached(const ProcessSpec& spec);

// Runs `work` on a new thread with a stack of `stack_bytes` and the given name, and waits for
// it to end. Fails when the thread cannot be created.
std::expected<void, SystemError> run_on_thread_with_stack(std::size_t stack_bytes,
                                                          std::string_view name,
                                                          std::function<void()> work);

// The id of this process.
int current_process_id();

// Writes `text` to this process's standard error in one piece where the system allows, so
// that lines of several threads do not interleave.
void write_to_standard_error(std::string_view text);

// Ends this process at once with `status`: what the C streams hold is written out first, but
// nothing is unwound and no exit handler runs. The one way the program ends itself.
[[noreturn]] void end_process(int status);

// Writes `message` and a line feed to standard error, then ends the process as end_process.
[[noreturn]] void end_process_with_message(std::string_view message, int status);

}  // namespace solvane::platform
