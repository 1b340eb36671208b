#pragma once
// Descriptor helpers the Linux services share.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/files.hpp"

namespace solvane::platform {

inline std::error_code last_error() {
    return {errno, std::generic_category()};
}

// Which file a status describes, and when it was last changed.
FileIdentity identity_from(const struct stat& status);

// Whether a status is of a folder this user owns and no one else may write in: the one rule for
// a folder of this user's own, whether it is judged by path or through a held descriptor.
inline bool is_own_folder_status(const struct stat& status) {
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
           (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// open(2) with O_CLOEXEC, retried when interrupted.
inline int open_file(const std::filesystem::path& path, int flags, mode_t mode = 0) {
    while (true) {
        const int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EINTR) {
            return fd;
        }
    }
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
