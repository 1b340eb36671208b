// Ending the process: the same steps on every system.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/process.hpp"

namespace solvane::platform {

void end_process(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

void end_process_with_message(std::string_view message, int status) {
    std::fflush(nullptr);
    std::string line(message);
    line += '\n';
    write_to_standard_error(line);
    end_process(status);
}

}  // namespace solvane::platform
