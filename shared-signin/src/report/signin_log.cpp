#include "signin/signin_log.hpp"

#include <string>

#include "platform/process.hpp"

namespace solvane::signin {

void signin_log(std::string_view message) {
    std::string line = "[ormel-signin] ";
    line += message;
    line += '\n';
    platform::write_to_standard_error(line);
}

}  // namespace solvane::signin
