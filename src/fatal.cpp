/*
 * Reports a last message and ends the process; `_Exit` skips destructors and exit handlers, hence
 * the explicit flush.
 */
#include "fatal.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace solvane::shell {

void fatal(std::string_view message, int status) {
    std::string line(message);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    std::_Exit(status);
}

}  // namespace solvane::shell
