/*
 * Walks the archive's member headers from front to back and records where each member's data lies,
 * without reading that data. Each header must carry the name expected at its position, so the
 * member count alone tells at the end whether the package is cut short, unsigned or complete. The
 * file is reached only through the caller's read function, and any deviation ends the walk at
 * once.
 */
#include "debian_package.hpp"

#include <string_view>

namespace solvane::platform {
namespace {

constexpr std::string_view archive_magic = "!<arch>\n";
constexpr std::size_t member_header_size = 60;

// Reads a number padded with spaces on the right: "1234      " gives 1234, while a blank field or
// a leading space gives nullopt. Nineteen digits at most keep the value below 2^64, so the sum
// cannot overflow.
std::optional<std::uint64_t> decimal(std::string_view field) {
    while (!field.empty() && field.back() == ' ') {
        field.remove_suffix(1);
    }
    if (field.empty() || field.size() > 19) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// "control.tar" or "control.tar.xz", but not "control.tarball" (likewise for data).
bool is_tar_member(std::string_view name, std::string_view tar) {
    if (!name.starts_with(tar)) {
        return false;
    }
    const std::string_view compression = name.substr(tar.size());
    return compression.empty() || (compression.size() > 1 && compression.front() == '.');
}

// Whether `name` may stand at `index` of a signed package.
bool fits_position(std::string_view name, std::size_t index) {
    switch (index) {
        case 0:
            return name == "debian-binary";
        case 1:
            return is_tar_member(name, "control.tar");
        case 2:
            return is_tar_member(name, "data.tar");
        case 3:
            return name == "_gpgorigin";
        default:
            return false;
    }
}

}  // namespace

std::expected<DebianPackageLayout, SignatureFailure> read_debian_package_layout(
    const ReadExactly& read, std::uint64_t file_size) {
    // A failed read yields nullopt, which compares unequal to the magic, so it takes the same exit
    // as wrong bytes.
    if (read(0, archive_magic.size()) != std::optional<std::string>(archive_magic)) {
        return std::unexpected(SignatureFailure::unreadable);
    }
    DebianPackageLayout layout;
    std::size_t members = 0;
    for (std::uint64_t offset = archive_magic.size(); offset < file_size; ++members) {
        const auto header = read(offset, member_header_size);
        if (!header || header->substr(58, 2) != "`\n") {
            return std::unexpected(SignatureFailure::unreadable);
        }
        std::string name = header->substr(0, 16);
        // For a name of spaces only, find_last_not_of gives npos, and npos + 1 is 0: the whole
        // name is erased, and fits_position then refuses it.
        name.erase(name.find_last_not_of(' ') + 1);
        // Some ar writers end the name with a slash, so "debian-binary/" and "debian-binary" are
        // treated alike.
        if (name.ends_with('/')) {
            name.pop_back();
        }
        const auto size = decimal(std::string_view(*header).substr(48, 10));
        const std::uint64_t data_offset = offset + member_header_size;
        // The size is compared with what remains after the header. fits_position also refuses a
        // fifth member, so nothing can overwrite the signature's range below.
        if (!size || *size > file_size - data_offset || !fits_position(name, members)) {
            return std::unexpected(SignatureFailure::unreadable);
        }
        const ByteRange member{data_offset, *size};
        (members < layout.signed_members.size() ? layout.signed_members[members]
                                                : layout.signature) = member;
        // Members start at even offsets: data at 68 with size 5 ends at 73, so the next header is
        // at 74. Padding after the last member may put the offset one past file_size, which also
        // ends the loop.
        offset = data_offset + *size + (*size % 2);
    }
    if (members < layout.signed_members.size()) {
        return std::unexpected(SignatureFailure::unreadable);
    }
    if (members == layout.signed_members.size()) {
        return std::unexpected(SignatureFailure::unsigned_file);
    }
    return layout;
}

}  // namespace solvane::platform
