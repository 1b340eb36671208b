/*
 * Gives two WebKit variables the default "1" while leaving a value the user has already set in
 * force.
 */
#include "environment.hpp"

#include "platform/environment.hpp"

namespace solvane::shell {

void set_env_one(const char* name) {
    platform::set_environment(name, "1");
}

void apply_webkit_environment_defaults() {
    for (const char* name : {"WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_DISABLE_COMPOSITING_MODE"}) {
        if (!platform::environment_has(name)) {
            set_env_one(name);
        }
    }
}

}  // namespace solvane::shell
