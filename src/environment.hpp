#pragma once
// The environment defaults the shell sets for itself and the processes it starts.

namespace solvane::shell {

// Sets the environment variable `name` to "1" for this process.
void set_env_one(const char* name);

// WEBKIT_DISABLE_DMABUF_RENDERER, then WEBKIT_DISABLE_COMPOSITING_MODE: each is set to "1"
// when absent; a present value, the empty text included, stays.
void apply_webkit_environment_defaults();

}  // namespace solvane::shell
