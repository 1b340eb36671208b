// The own folder on Windows. The folder is held open without the sharing of deletion, so that
// it can be neither renamed nor removed while it is held, and every file step goes through its
// path; a link in place of the folder or of a file is opened as itself and refused. A held file
// is shared for reading only: while it is held, no one can write, rename or remove it.

#include <windows.h>

#include <system_error>

#include "file_handles.hpp"
#include "platform/own_folder.hpp"
#include "private_folder.hpp"
#include "win32.hpp"

namespace solvane::platform {
namespace {

HANDLE handle_of(const NativeHandle& handle) {
    return reinterpret_cast<HANDLE>(handle.get());
}

NativeHandle owned(HANDLE handle) {
    return NativeHandle(reinterpret_cast<std::intptr_t>(handle));
}

std::optional<BY_HANDLE_FILE_INFORMATION> information_of(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(handle, &info) == FALSE) {
        return std::nullopt;
    }
    return info;
}

// Opens the regular file `name` of `folder`, a link of that name as itself.
std::expected<NativeHandle, SystemError> open_regular_file(const std::filesystem::path& folder,
                                                           std::string_view name, DWORD access,
                                                           DWORD sharing, DWORD disposition,
                                                           std::string_view doing) {
    if (!detail::is_plain_name(name)) {
        return std::unexpected(system_error(std::errc::invalid_argument, doing));
    }
    const std::filesystem::path path = folder / win32::widen(name);
    NativeHandle file =
        owned(::CreateFileW(path.c_str(), access, sharing, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file.get() == -1) {
        return std::unexpected(win32::last_system_error(doing));
    }
    const auto info = information_of(handle_of(file));
    if (!info) {
        return std::unexpected(win32::last_system_error(doing));
    }
    if ((info->dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        return std::unexpected(system_error(std::errc::invalid_argument, doing));
    }
    return file;
}

// Closes now, so that a failure of the close itself is seen.
std::expected<void, SystemError> close_now(NativeHandle& handle, std::string_view doing) {
    if (::CloseHandle(reinterpret_cast<HANDLE>(handle.release())) == FALSE) {
        return std::unexpected(win32::last_system_error(doing));
    }
    return {};
}

std::uint64_t size_of(const BY_HANDLE_FILE_INFORMATION& info) {
    return (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

}  // namespace

void detail::close_native_handle(std::intptr_t handle) {
    ::CloseHandle(reinterpret_cast<HANDLE>(handle));
}

std::expected<NativeHandle, SystemError> detail::open_own_folder(
    const std::filesystem::path& folder) {
    constexpr std::string_view doing = "opening the own folder";
    NativeHandle handle = owned(
        ::CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (handle.get() == -1) {
        return std::unexpected(win32::last_system_error(doing));
    }
    const auto info = information_of(handle_of(handle));
    if (!info || (info->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        !win32::is_own_directory(handle_of(handle))) {
        return std::unexpected(win32::system_error_of(ERROR_ACCESS_DENIED, doing));
    }
    return handle;
}

std::expected<void, SystemError> OwnFolder::create_empty_file(std::string_view name) const {
    constexpr std::string_view doing = "creating the file";
    auto file = open_regular_file(path_, name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  CREATE_ALWAYS, doing);
    if (!file) {
        return std::unexpected(std::move(file.error()));
    }
    return close_now(*file, doing);
}

std::expected<void, SystemError> OwnFolder::append_to_file(
    std::string_view name, std::span<const std::uint8_t> bytes) const {
    constexpr std::string_view doing = "appending to the file";
    // With only the right to append, every write goes to the end of the file.
    auto file = open_regular_file(path_, name, FILE_APPEND_DATA | SYNCHRONIZE,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING, doing);
    if (!file) {
        return std::unexpected(std::move(file.error()));
    }
    while (!bytes.empty()) {
        const DWORD chunk =
            bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (::WriteFile(handle_of(*file), bytes.data(), chunk, &written, nullptr) == FALSE) {
            return std::unexpected(win32::last_system_error(doing));
        }
        bytes = bytes.subspan(written);
    }
    return close_now(*file, doing);
}

std::expected<HeldFile, SystemError> OwnFolder::hold_file(std::string_view name) const {
    constexpr std::string_view doing = "opening the file";
    auto file = open_regular_file(path_, name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, doing);
    if (!file) {
        return std::unexpected(std::move(file.error()));
    }
    const auto info = information_of(handle_of(*file));
    const auto identity = win32::identity_of(handle_of(*file));
    if (!info || !identity) {
        return std::unexpected(win32::last_system_error(doing));
    }
    return HeldFile(path_ / win32::widen(name), std::move(*file), *identity, size_of(*info));
}

std::expected<void, SystemError> HeldFile::unchanged() const {
    constexpr std::string_view doing = "checking the held file";
    const auto info = information_of(handle_of(handle_));
    if (!info || win32::identity_of(handle_of(handle_)) != opened_ || size_of(*info) != size_) {
        return std::unexpected(detail::changed_since_opened(doing));
    }
    return {};
}

std::expected<void, SystemError> HeldFile::still_at_path() const {
    if (auto same = unchanged(); !same) {
        return same;
    }
    constexpr std::string_view doing = "checking the held file's path";
    const win32::Handle named(::CreateFileW(
        path_.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!named || win32::identity_of(named.get()) != opened_) {
        return std::unexpected(detail::changed_since_opened(doing));
    }
    return {};
}

std::expected<void, SystemError> HeldFile::allow_owner_execute() const {
    // Windows runs a program by its name's ending; its owner may already execute it.
    return {};
}

std::expected<void, SystemError> start_held_program(const HeldFile& program,
                                                    const ProcessSpec& spec) {
    // Windows starts a program only from its path; while it is held, the path keeps naming it.
    ProcessSpec by_path = spec;
    by_path.program = win32::narrow_replacing(program.path().native());
    return start_with_held_file(program, by_path);
}

}  // namespace solvane::platform
