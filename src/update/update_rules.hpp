#pragma once
// The rules of an installer download that need no file or window: the cleaned file name, the
// installer kinds and how each is started, and the progress report.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace solvane::shell {

// The name is empty or longer than 128 bytes once cleaned.
struct BadInstallerName {};

inline constexpr std::size_t max_installer_name_bytes = 128;

// The last part of `filename` (after its last "/" or "\"), with every byte but ASCII letters,
// digits, "-", "." and "_" dropped and the dots at both ends removed.
std::expected<std::string, BadInstallerName> clean_installer_name(std::string_view filename);

enum class InstallerKind { exe, msi, appimage, deb };

struct InstallerKindEntry {
    std::string_view ending;  // in small letters
    InstallerKind kind;
};

// The accepted endings, compared in this order with the name in small ASCII letters.
inline constexpr std::array INSTALLER_KINDS{
    InstallerKindEntry{".exe", InstallerKind::exe},
    InstallerKindEntry{".msi", InstallerKind::msi},
    InstallerKindEntry{".appimage", InstallerKind::appimage},
    InstallerKindEntry{".deb", InstallerKind::deb},
};

// The kind whose ending `name` has, capital and small ASCII letters alike; nullopt for none.
std::optional<InstallerKind> installer_kind(std::string_view name);

// How an installer is started: the program and its arguments, each passed as one argument.
struct InstallerLaunch {
    std::string program;
    std::vector<std::string> arguments;
    bool no_console_window = false;
};

// The start of the installer at `path`, chosen from its file name: ".exe" and ".msi" through
// the command interpreter without a console window, ".appimage" as the program itself, any
// other name handed to xdg-open.
InstallerLaunch installer_launch(const std::filesystem::path& path);

// `received` of `total` in whole percent, halves rounded away from zero, at most 100; -1 when
// `total` is 0.
std::int32_t progress_percent(std::uint64_t received, std::uint64_t total);

// The payload of the progress event.
struct UpdateProgress {
    std::uint64_t received = 0;
    std::uint64_t total = 0;
    std::int32_t percent = 0;
};

UpdateProgress update_progress(std::uint64_t received, std::uint64_t total);

}  // namespace solvane::shell
