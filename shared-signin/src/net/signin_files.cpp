#include "net/signin_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace solvane::signin::files {

std::error_code create_signin_dir(const std::filesystem::path& dir) {
    // "/a/b/" names the folder b: without this its parent would be "/a/b", made with the
    // default mode.
    const auto folder = dir.has_filename() ? dir : dir.parent_path();
    std::error_code error;
    const auto parent = folder.parent_path();
    if (!parent.empty() && parent != folder) {
        std::filesystem::create_directories(parent, error);
        if (error) {
            return error;
        }
    }
    if (::mkdir(folder.c_str(), 0700) == 0) {
        return {};
    }
    const int mkdir_errno = errno;
    if (mkdir_errno == EEXIST && std::filesystem::is_directory(folder, error)) {
        return is_own_directory(folder) ? std::error_code()
                                        : std::error_code(EACCES, std::generic_category());
    }
    return std::error_code(mkdir_errno, std::generic_category());
}

bool is_own_directory(const std::filesystem::path& dir) {
    struct stat info {};
    return ::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace solvane::signin::files
