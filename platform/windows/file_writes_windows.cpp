// The installer download's file operations on Windows.

#include <windows.h>

#include "platform/files.hpp"
#include "win32.hpp"

namespace solvane::platform {
namespace {

using win32::Handle;

std::expected<Handle, SystemError> open_file(const std::filesystem::path& file, DWORD access,
                                             DWORD disposition) {
    Handle handle(::CreateFileW(file.c_str(), access, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) {
        return std::unexpected(win32::last_system_error());
    }
    return handle;
}

// Closes now, so that a failure of the close itself is seen.
std::expected<void, SystemError> close(Handle& handle) {
    const HANDLE raw = handle.get();
    (void)handle.release();
    if (::CloseHandle(raw) == FALSE) {
        return std::unexpected(win32::last_system_error());
    }
    return {};
}

}  // namespace

std::expected<void, SystemError> create_empty_file(const std::filesystem::path& file) {
    auto handle = open_file(file, GENERIC_WRITE, CREATE_ALWAYS);
    if (!handle) {
        return std::unexpected(std::move(handle.error()));
    }
    return close(*handle);
}

std::expected<void, SystemError> append_to_file(const std::filesystem::path& file,
                                                std::span<const std::uint8_t> bytes) {
    // With only the right to append, every write goes to the end of the file.
    auto handle = open_file(file, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_EXISTING);
    if (!handle) {
        return std::unexpected(std::move(handle.error()));
    }
    while (!bytes.empty()) {
        const DWORD chunk =
            bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (::WriteFile(handle->get(), bytes.data(), chunk, &written, nullptr) == FALSE) {
            return std::unexpected(win32::last_system_error());
        }
        bytes = bytes.subspan(written);
    }
    return close(*handle);
}

std::expected<std::uint64_t, SystemError> file_size(const std::filesystem::path& file) {
    const Handle handle(::CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) {
        return std::unexpected(win32::last_system_error());
    }
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(handle.get(), &size) == FALSE) {
        return std::unexpected(win32::last_system_error());
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::expected<void, SystemError> allow_owner_execute(const std::filesystem::path& file) {
    // Windows runs a program by its name's ending; its owner may already execute it. Only the
    // file's being there is checked.
    if (::GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return std::unexpected(win32::last_system_error());
    }
    return {};
}

}  // namespace solvane::platform
