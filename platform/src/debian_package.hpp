#pragma once
// The layout of a signed Debian package: an ar archive whose members are "debian-binary", the
// control member ("control.tar" or "control.tar." and its compression), the data member
// ("data.tar" likewise), in this order, and then "_gpgorigin", a detached signature over the
// three members' bytes one after the other. Nothing else may stand in the archive: a member
// the signature does not cover could change what installs.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "platform/code_signature.hpp"

namespace solvane::platform {

// Where a piece of a file lies.
struct ByteRange {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

struct DebianPackageLayout {
    std::array<ByteRange, 3> signed_members;  // debian-binary, control, data
    ByteRange signature;                      // the _gpgorigin member
};

// Exactly `size` bytes of the file from `offset`, or nullopt.
using ReadExactly =
    std::function<std::optional<std::string>(std::uint64_t offset, std::size_t size)>;

// The layout of the `file_size` bytes `read` gives: unsigned_file when the three signed members
// stand alone in their order, unreadable for every other archive and for what is no archive.
std::expected<DebianPackageLayout, SignatureFailure> read_debian_package_layout(
    const ReadExactly& read, std::uint64_t file_size);

}  // namespace solvane::platform
