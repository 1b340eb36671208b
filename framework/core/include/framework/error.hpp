#pragma once
#include <string>

namespace framework {

// A failure of the framework, carried as its display text.
struct Error {
    std::string message;
};

}  // namespace framework
