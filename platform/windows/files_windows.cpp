// Files on Windows. A lock taken by exclusive create counts both of Windows' "exists" errors
// (80 and 183) as the file being there; modification times are read in the file system's own
// 100 ns units.

#include <windows.h>
// needs windows.h before it
#include <aclapi.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "file_handles.hpp"
#include "platform/files.hpp"
#include "private_folder.hpp"
#include "win32.hpp"

namespace solvane::platform {
namespace {

using win32::Handle;

std::error_code error_of_create(DWORD code) {
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) {
        return std::make_error_code(std::errc::file_exists);
    }
    return win32::error_code_of(code);
}

std::error_code write_all(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk =
            bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (::WriteFile(file, bytes.data(), chunk, &written, nullptr) == FALSE) {
            return win32::last_error();
        }
        bytes.remove_prefix(written);
    }
    return {};
}

// Opens `path` (links followed) to read its attributes and security.
Handle open_for_query(const std::filesystem::path& path, DWORD access) {
    return Handle(::CreateFileW(path.c_str(), access,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// Opens the entry `path` names, a link as itself, to read its attributes or remove it.
Handle open_entry(const std::filesystem::path& path, DWORD access) {
    return Handle(::CreateFileW(
        path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// The token's user and its default owner for new objects, which for an elevated
// administrator is the Administrators group.
struct TokenIdentity {
    std::vector<std::uint8_t> user;
    std::vector<std::uint8_t> owner;
};

std::vector<std::uint8_t> token_information(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
    DWORD size = 0;
    ::GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<std::uint8_t> buffer(size);
    if (size == 0 || ::GetTokenInformation(token, kind, buffer.data(), size, &size) == FALSE) {
        return {};
    }
    return buffer;
}

const TokenIdentity& token_identity() {
    static const TokenIdentity identity = [] {
        HANDLE raw = nullptr;
        if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw) == FALSE) {
            return TokenIdentity{};
        }
        const Handle token(raw);
        return TokenIdentity{token_information(token.get(), TokenUser),
                             token_information(token.get(), TokenOwner)};
    }();
    return identity;
}

PSID user_sid() {
    const auto& user = token_identity().user;
    return user.empty() ? nullptr : reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
}

PSID default_owner_sid() {
    const auto& owner = token_identity().owner;
    return owner.empty() ? nullptr : reinterpret_cast<const TOKEN_OWNER*>(owner.data())->Owner;
}

bool is_this_user(PSID sid) {
    PSID user = user_sid();
    PSID default_owner = default_owner_sid();
    return (user != nullptr && ::EqualSid(sid, user) != FALSE) ||
           (default_owner != nullptr && ::EqualSid(sid, default_owner) != FALSE);
}

// The system's own account and the administrators, who may change any folder anyway.
bool is_system_account(PSID sid) {
    for (const auto kind : {WinLocalSystemSid, WinBuiltinAdministratorsSid}) {
        std::array<std::uint8_t, SECURITY_MAX_SID_SIZE> known{};
        DWORD size = static_cast<DWORD>(known.size());
        if (::CreateWellKnownSid(kind, nullptr, known.data(), &size) != FALSE &&
            ::EqualSid(sid, known.data()) != FALSE) {
            return true;
        }
    }
    return false;
}

// True when the folder's access list lets no one but this user and the system's own accounts
// add, remove or rename entries in it, or change who may. No list at all lets everyone in.
// Denying entries are not weighed: a grant they might cancel still counts against the folder.
bool only_trusted_may_add(const ACL* access) {
    if (access == nullptr) {
        return false;
    }
    constexpr ACCESS_MASK changes = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD |
                                    DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
    for (DWORD index = 0; index < access->AceCount; ++index) {
        void* entry = nullptr;
        if (::GetAce(const_cast<ACL*>(access), index, &entry) == FALSE) {
            return false;
        }
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        if ((header->AceFlags & INHERIT_ONLY_ACE) != 0 ||
            (header->AceType != ACCESS_ALLOWED_ACE_TYPE &&
             header->AceType != ACCESS_ALLOWED_CALLBACK_ACE_TYPE)) {
            continue;  // applies only to what is made inside, or grants nothing
        }
        // Both allowing forms start with the header, the mask and the grantee.
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        PSID grantee = &allowed->SidStart;
        if ((allowed->Mask & changes) != 0 && !is_this_user(grantee) &&
            !is_system_account(grantee)) {
            return false;
        }
    }
    return true;
}

// A security descriptor whose access list, not inherited from the parent, lets only this user
// in, with full control over the folder and everything made in it.
class OwnerOnlySecurity {
public:
    OwnerOnlySecurity() {
        PSID user = user_sid();
        if (user == nullptr) {
            return;
        }
        const DWORD acl_size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(user);
        acl_.resize(acl_size);
        auto* acl = reinterpret_cast<ACL*>(acl_.data());
        valid_ =
            ::InitializeAcl(acl, acl_size, ACL_REVISION) != FALSE &&
            ::AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                    FILE_ALL_ACCESS, user) != FALSE &&
            ::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) != FALSE &&
            ::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) != FALSE &&
            ::SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED) !=
                FALSE;
        attributes_.nLength = sizeof attributes_;
        attributes_.lpSecurityDescriptor = &descriptor_;
        attributes_.bInheritHandle = FALSE;
    }
    OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
    OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;

    SECURITY_ATTRIBUTES* get() { return valid_ ? &attributes_ : nullptr; }

private:
    std::vector<std::uint8_t> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
    bool valid_ = false;
};

std::chrono::system_clock::time_point time_point_of(const FILETIME& time) {
    using TimePoint = std::chrono::system_clock::time_point;
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    // FILETIME counts 100 ns ticks since 1601-01-01; the Unix epoch is this many ticks later.
    constexpr std::int64_t epoch_ticks = 116'444'736'000'000'000;
    const std::uint64_t raw =
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    const auto since_epoch =
        Ticks(static_cast<std::int64_t>(raw & 0x7FFF'FFFF'FFFF'FFFF) - epoch_ticks);
    // A date the clock cannot hold stays at the far end it lies on instead of overflowing.
    constexpr auto limit = std::chrono::floor<Ticks>(TimePoint::duration::max());
    if (since_epoch >= limit) {
        return TimePoint::max();
    }
    if (since_epoch <= -limit) {
        return TimePoint::min();
    }
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(since_epoch));
}

}  // namespace

std::optional<FileIdentity> win32::identity_of(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(file, &info) == FALSE) {
        return std::nullopt;
    }
    return FileIdentity{
        info.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
        time_point_of(info.ftLastWriteTime)};
}

using win32::identity_of;

std::filesystem::path temp_folder_location() {
    std::array<wchar_t, MAX_PATH + 1> buffer{};
    const DWORD length = ::GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0 || length > buffer.size()) {
        return std::filesystem::path(L"C:\\Windows\\Temp");
    }
    std::filesystem::path folder(std::wstring_view(buffer.data(), length));
    // GetTempPath ends the folder with a separator; the folder is named without one.
    return folder.has_filename() ? folder : folder.parent_path();
}

std::error_code detail::make_private_folder(const std::filesystem::path& folder) {
    OwnerOnlySecurity security;
    return ::CreateDirectoryW(folder.c_str(), security.get()) != FALSE
               ? std::error_code()
               : error_of_create(::GetLastError());
}

bool is_own_directory(const std::filesystem::path& dir) {
    const Handle handle = open_for_query(dir, READ_CONTROL | FILE_READ_ATTRIBUTES);
    return handle && win32::is_own_directory(handle.get());
}

bool win32::is_own_directory(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(handle, &info) == FALSE ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return false;
    }
    PSID owner = nullptr;
    ACL* access = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(handle, SE_FILE_OBJECT,
                          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                          &access, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    const std::unique_ptr<void, decltype(&::LocalFree)> release(descriptor, &::LocalFree);
    return owner != nullptr && is_this_user(owner) && only_trusted_may_add(access);
}

std::expected<std::optional<FileIdentity>, SystemError> create_exclusive(
    const std::filesystem::path& path, std::string_view content) {
    // CREATE_NEW fails on any existing name, a link whose target is missing included.
    const Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) {
        return std::unexpected(
            system_error(error_of_create(::GetLastError()), "creating the file"));
    }
    (void)write_all(file.get(), content);
    return identity_of(file.get());
}

std::expected<void, SystemError> write_no_follow(const std::filesystem::path& path,
                                                 std::string_view content) {
    constexpr std::string_view doing = "writing the file";
    // Opened without following a link, so that a link is seen as itself and refused.
    const Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) {
        return std::unexpected(win32::last_system_error(doing));
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(file.get(), &info) == FALSE) {
        return std::unexpected(win32::last_system_error(doing));
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return std::unexpected(system_error(std::errc::too_many_symbolic_link_levels, doing));
    }
    if (::SetEndOfFile(file.get()) == FALSE) {
        return std::unexpected(win32::last_system_error(doing));
    }
    if (const std::error_code written = write_all(file.get(), content)) {
        return std::unexpected(system_error(written, doing));
    }
    return {};
}

std::expected<std::string, SystemError> read_regular_file(const std::filesystem::path& path,
                                                          std::size_t limit) {
    constexpr std::string_view doing = "reading the file";
    // Opened as itself: a link is seen and refused instead of followed.
    const Handle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) {
        return std::unexpected(win32::last_system_error(doing));
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(file.get(), &info) == FALSE) {
        return std::unexpected(win32::last_system_error(doing));
    }
    if ((info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        ::GetFileType(file.get()) != FILE_TYPE_DISK) {
        return std::unexpected(system_error(std::errc::invalid_argument, doing));
    }
    std::string content;
    std::array<char, 4096> buffer{};
    // One byte past the limit tells that the file is too large.
    while (content.size() <= limit) {
        const auto wanted = static_cast<DWORD>(std::min(buffer.size(), limit - content.size() + 1));
        DWORD got = 0;
        if (::ReadFile(file.get(), buffer.data(), wanted, &got, nullptr) == FALSE) {
            return std::unexpected(win32::last_system_error(doing));
        }
        if (got == 0) {
            return content;
        }
        content.append(buffer.data(), got);
    }
    return std::unexpected(system_error(std::errc::file_too_large, doing));
}

std::expected<std::chrono::system_clock::time_point, SystemError> modification_time(
    const std::filesystem::path& path) {
    constexpr std::string_view doing = "reading the modification time";
    const Handle handle = open_for_query(path, FILE_READ_ATTRIBUTES);
    if (!handle) {
        return std::unexpected(win32::last_system_error(doing));
    }
    FILETIME written{};
    if (::GetFileTime(handle.get(), nullptr, nullptr, &written) == FALSE) {
        return std::unexpected(win32::last_system_error(doing));
    }
    return time_point_of(written);
}

std::expected<FileIdentity, SystemError> file_identity(const std::filesystem::path& path) {
    constexpr std::string_view doing = "looking at the file";
    // The entry itself, as remove_if_same opens it: judged by its target, a link would never
    // be the entry that removal finds.
    const Handle handle = open_entry(path, FILE_READ_ATTRIBUTES);
    if (!handle) {
        return std::unexpected(win32::last_system_error(doing));
    }
    if (const auto identity = identity_of(handle.get())) {
        return *identity;
    }
    return std::unexpected(win32::last_system_error(doing));
}

std::expected<Removal, SystemError> remove_if_same(const std::filesystem::path& path,
                                                   const FileIdentity& judged) {
    constexpr std::string_view doing = "removing the file";
    // Opened, checked and deleted through one handle, so that what is checked is what is
    // removed; a link is removed as itself.
    const Handle file = open_entry(path, DELETE | FILE_READ_ATTRIBUTES);
    if (!file) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
            return Removal::missing;
        }
        return std::unexpected(win32::system_error_of(code, doing));
    }
    if (identity_of(file.get()) != judged) {
        return Removal::other_file;
    }
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (::SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition,
                                     sizeof disposition) == FALSE) {
        return std::unexpected(win32::last_system_error(doing));
    }
    return Removal::done;
}

}  // namespace solvane::platform
