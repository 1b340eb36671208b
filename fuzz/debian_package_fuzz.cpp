// The installer's Debian package layout, with the signature step replaced by a check of what
// it would be given: every archive the reader lets through holds exactly "debian-binary",
// "control.tar[.*]", "data.tar[.*]" and "_gpgorigin", in this order, one after the other to
// the file's end, and the ranges it gives are those members' bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "debian_package.hpp"

namespace {

using solvane::platform::ByteRange;

constexpr std::uint64_t header_size = 60;

// The name of the member whose bytes start at `offset`, from its header.
std::string_view member_name(std::string_view file, std::uint64_t offset) {
    std::string_view name = file.substr(offset - header_size, 16);
    name.remove_suffix(name.size() - (name.find_last_not_of(' ') + 1));
    if (name.ends_with('/')) {
        name.remove_suffix(1);
    }
    return name;
}

bool is_tar(std::string_view name, std::string_view tar) {
    return name == tar ||
           (name.starts_with(std::string(tar) + ".") && name.size() > tar.size() + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace solvane::platform;
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const auto layout = read_debian_package_layout(
        [file](std::uint64_t offset, std::size_t wanted) -> std::optional<std::string> {
            if (offset > file.size() || wanted > file.size() - offset) {
                return std::nullopt;
            }
            return std::string(file.substr(offset, wanted));
        },
        file.size());
    if (!layout) {
        if (layout.error() != SignatureFailure::unreadable &&
            layout.error() != SignatureFailure::unsigned_file) {
            std::abort();
        }
        return 0;
    }

    // What the signature step would be given.
    const ByteRange members[] = {layout->signed_members[0], layout->signed_members[1],
                                 layout->signed_members[2], layout->signature};
    const std::string_view names[] = {"debian-binary", "control.tar", "data.tar", "_gpgorigin"};
    if (!file.starts_with("!<arch>\n")) {
        std::abort();
    }
    std::uint64_t next_header = 8;
    for (std::size_t i = 0; i < 4; ++i) {
        const ByteRange& member = members[i];
        if (member.offset != next_header + header_size || member.offset > size ||
            member.size > size - member.offset) {
            std::abort();
        }
        const std::string_view name = member_name(file, member.offset);
        if (i == 1 || i == 2 ? !is_tar(name, names[i]) : name != names[i]) {
            std::abort();
        }
        next_header = member.offset + member.size + member.size % 2;
    }
    if (next_header < size) {
        std::abort();  // something after the signature
    }
    return 0;
}
