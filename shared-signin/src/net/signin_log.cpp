#include "net/signin_log.hpp"

#include <unistd.h>

#include <string>

#include "net/signin_files.hpp"

namespace solvane::signin {

void signin_log(std::string_view message) {
    std::string line = "[ormel-signin] ";
    line += message;
    line += '\n';
    files::write_all(STDERR_FILENO, line);
}

}  // namespace solvane::signin
