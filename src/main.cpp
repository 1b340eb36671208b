// Entry of ormel-solvane.

#include <string>
#include <vector>

#include "startup.hpp"
#include "textkit/utf8.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(textkit::utf8_with_replacement(argv[i]));
    }
    return solvane::shell::run_shell(std::move(arguments));
}
