#include "environment.hpp"

#include <cstdlib>
#include <initializer_list>

namespace solvane::shell {

void set_env_one(const char* name) {
    ::setenv(name, "1", 1);
}

void apply_webkit_environment_defaults() {
    for (const char* name : {"WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_DISABLE_COMPOSITING_MODE"}) {
        if (std::getenv(name) == nullptr) {
            set_env_one(name);
        }
    }
}

}  // namespace solvane::shell
