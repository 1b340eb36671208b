// The user's folders on Windows: the known folders of the shell.

#include <windows.h>
// needs windows.h before it
#include <shlobj.h>

#include "platform/user_folders.hpp"
#include "win32.hpp"

namespace solvane::platform {
namespace {

std::expected<std::filesystem::path, SystemError> known_folder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path);
    if (FAILED(result)) {
        ::CoTaskMemFree(path);
        return std::unexpected(
            win32::system_error_of(HRESULT_CODE(result), "finding the user folder"));
    }
    std::filesystem::path folder(path);
    ::CoTaskMemFree(path);
    return folder;
}

}  // namespace

std::expected<std::filesystem::path, SystemError> user_folder(UserFolder folder) {
    switch (folder) {
        case UserFolder::home:
            return known_folder(FOLDERID_Profile);
        case UserFolder::data:
        case UserFolder::config:
            return known_folder(FOLDERID_RoamingAppData);
        case UserFolder::cache:
            return known_folder(FOLDERID_LocalAppData);
        case UserFolder::runtime:
            return std::unexpected(
                system_error(PlatformErrc::no_runtime_folder, "finding the user folder"));
    }
    return std::unexpected(
        system_error(PlatformErrc::unknown_user_folder, "finding the user folder"));
}

}  // namespace solvane::platform
