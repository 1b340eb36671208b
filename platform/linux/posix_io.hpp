#pragma once
// Descriptor helpers the Linux services share.

#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

namespace solvane::platform {

inline std::error_code last_error() {
    return {errno, std::generic_category()};
}

// Writes all of `bytes` to the descriptor, retrying interrupted and partial writes.
inline std::error_code write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return last_error();
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

}  // namespace solvane::platform
