#include "update/update_rules.hpp"

#include <algorithm>
#include <cmath>

#include "textkit/ascii.hpp"

namespace solvane::shell {
namespace {

bool kept_in_name(char c) {
    return textkit::is_ascii_alphanumeric(c) || c == '-' || c == '.' || c == '_';
}

}  // namespace

std::expected<std::string, BadInstallerName> clean_installer_name(std::string_view filename) {
    const std::size_t separator = filename.find_last_of("/\\");
    const std::string_view last_part =
        separator == std::string_view::npos ? filename : filename.substr(separator + 1);
    std::string name;
    std::ranges::copy_if(last_part, std::back_inserter(name), kept_in_name);
    const std::size_t first = name.find_first_not_of('.');
    if (first == std::string::npos) {
        return std::unexpected(BadInstallerName{});
    }
    name = name.substr(first, name.find_last_not_of('.') - first + 1);
    if (name.size() > max_installer_name_bytes) {
        return std::unexpected(BadInstallerName{});
    }
    return name;
}

std::optional<InstallerKind> installer_kind(std::string_view name) {
    const std::string lower = textkit::to_ascii_lower(name);
    for (const auto& entry : INSTALLER_KINDS) {
        if (lower.ends_with(entry.ending)) {
            return entry.kind;
        }
    }
    return std::nullopt;
}

InstallerLaunch installer_launch(const std::filesystem::path& path) {
    const std::string lower = textkit::to_ascii_lower(path.filename().string());
    if (lower.ends_with(".exe") || lower.ends_with(".msi")) {
        return {"cmd", {"/C", "start", "", path.string(), "/S", "/UPDATE", "/R"}, true};
    }
    if (lower.ends_with(".appimage")) {
        return {path.string(), {}, false};
    }
    return {"xdg-open", {path.string()}, false};
}

std::int32_t progress_percent(std::uint64_t received, std::uint64_t total) {
    if (total == 0) {
        return -1;
    }
    const double percent =
        std::round(static_cast<double>(received) / static_cast<double>(total) * 100.0);
    return static_cast<std::int32_t>(std::min(percent, 100.0));
}

UpdateProgress update_progress(std::uint64_t received, std::uint64_t total) {
    return {received, total, progress_percent(received, total)};
}

}  // namespace solvane::shell
