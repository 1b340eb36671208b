// What every form of the own folder shares: where the folder is and how it comes to be.

#include "platform/own_folder.hpp"

#include <system_error>

#include "private_folder.hpp"

namespace solvane::platform {

std::expected<OwnFolder, SystemError> OwnFolder::open_or_create(const std::filesystem::path& dir) {
    constexpr std::string_view doing = "opening the own folder";
    std::error_code failure;
    // Every later step, and whoever is handed a path of it, sees the same folder whatever the
    // current folder is by then.
    auto folder = std::filesystem::absolute(dir, failure);
    if (failure) {
        return std::unexpected(system_error(failure, doing));
    }
    if (!folder.has_filename()) {
        folder = folder.parent_path();
    }
    std::filesystem::create_directories(folder.parent_path(), failure);
    if (failure) {
        return std::unexpected(system_error(failure, doing));
    }
    const std::error_code made = detail::make_private_folder(folder);
    if (made && made != std::errc::file_exists) {
        return std::unexpected(system_error(made, doing));
    }
    auto handle = detail::open_own_folder(folder);
    if (!handle) {
        return std::unexpected(handle.error());
    }
    return OwnFolder(std::move(folder), std::move(*handle));
}

std::expected<void, SystemError> start_with_held_file(const HeldFile& file,
                                                      const ProcessSpec& spec) {
    if (auto same = file.still_at_path(); !same) {
        return same;
    }
    return start_detached(spec);
}

}  // namespace solvane::platform
