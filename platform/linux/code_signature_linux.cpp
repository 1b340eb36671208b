// Linux verifies the two installer kinds that carry OpenPGP signatures: a Debian package signed
// in the debsig manner (an "_gpgorigin" member holding a detached signature over the package's
// "debian-binary", control and data members, in that order) and an AppImage whose ".sha256_sig"
// ELF section holds a detached signature over the lower-case hex SHA-256 digest of the file
// read with its ".sha256_sig" and ".sig_key" sections as zeros. Other kinds cannot be verified.

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "debian_package.hpp"
#include "openpgp_verify.hpp"
#include "platform/code_signature.hpp"
#include "textkit/ascii.hpp"

namespace solvane::platform {
namespace {

using Failure = SignatureFailure;

// A file opened for reading at given offsets.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    // Reads the file that `held` has open, through a descriptor of its own.
    explicit ReadOnlyFile(const HeldFile& held)
        : fd_(::fcntl(static_cast<int>(held.native_handle()), F_DUPFD_CLOEXEC, 0)) {}
    // The destructor closes fd_, so a copy would close the same descriptor number twice, the
    // second time perhaps one that has since been given to another file.
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    bool is_open() const { return fd_ >= 0; }

    std::optional<std::uint64_t> size() const {
        // This moves the descriptor's file offset to the end. A duplicate made from a HeldFile
        // shares that offset with the held descriptor, so code that uses plain read() on either
        // must seek first. read_at is unaffected, because pread takes its own offset.
        const off_t end = ::lseek(fd_, 0, SEEK_END);
        return end < 0 ? std::nullopt : std::optional<std::uint64_t>(end);
    }

    // Reads up to `buffer.size()` bytes at `offset`; how many, or -1.
    std::int64_t read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) const {
        std::size_t done = 0;
        // pread may give fewer bytes than asked for, so the loop goes on from `done` until the
        // buffer is full or the file ends. A count smaller than the buffer therefore means the end
        // of the file was reached.
        while (done < buffer.size()) {
            const ssize_t got = ::pread(fd_, buffer.data() + done, buffer.size() - done,
                                        static_cast<off_t>(offset + done));
            // A signal interrupted the call before it read anything, so the same read is tried
            // again.
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                return -1;
            }
            if (got == 0) {
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        return static_cast<std::int64_t>(done);
    }

    // Exactly `size` bytes at `offset`, or nullopt.
    std::optional<std::string> read_exactly(std::uint64_t offset, std::size_t size) const {
        std::string bytes(size, '\0');
        auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
        // A short read counts as a failure here, so callers may index the whole result without
        // checking its length. A size of 0 gives an empty string, not nullopt.
        if (read_at(offset, std::span(data, size)) != static_cast<std::int64_t>(size)) {
            return std::nullopt;
        }
        return bytes;
    }

private:
    // Negative when opening or duplicating failed; it is set once, in the constructor.
    int fd_;
};

using Range = ByteRange;

// --- Debian packages (layout: debian_package.hpp) --------------------------------------------

// Gives the bytes of `ranges` of `file` one after the other.
openpgp::SignedDataReader ranges_reader(const ReadOnlyFile& file, std::vector<Range> ranges) {
    // The position (`index`, `done`) lives in the closure and moves on with each call, so a reader
    // can be run through only once. `file` is held by reference and must outlive it. With ranges
    // of 4 and 100 bytes and a 64-byte buffer, successive calls give 4, 64, 36 and then 0 for the
    // end.
    return [&file, ranges = std::move(ranges), index = std::size_t{0},
            done = std::uint64_t{0}](std::span<std::uint8_t> buffer) mutable -> std::int64_t {
        // Steps past a range that is used up. Being a loop, it also passes over empty ranges,
        // which would otherwise reach the read below with nothing wanted and be reported as a
        // failure.
        while (index < ranges.size() && done == ranges[index].size) {
            ++index;
            done = 0;
        }
        if (index == ranges.size()) {
            return 0;
        }
        const std::uint64_t left = ranges[index].size - done;
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
        const std::int64_t got = file.read_at(ranges[index].offset + done, buffer.first(wanted));
        // Bytes of the range are still due here, so the end of the file is an error too. Returning
        // 0 would make data that was cut short look like data that had ended.
        if (got <= 0) {
            return -1;
        }
        done += static_cast<std::uint64_t>(got);
        return got;
    };
}

// The layout reader finds the members, this function reads the signature whole into memory, and
// the signed members are streamed to the verifier in the order the layout gives them. That order
// matters, since the signature covers their bytes as one sequence.
std::expected<void, Failure> verify_debian_package(const ReadOnlyFile& file,
                                                   std::uint64_t file_size,
                                                   const TrustedPublisher& publisher) {
    const auto package = read_debian_package_layout(
        [&file](std::uint64_t offset, std::size_t size) { return file.read_exactly(offset, size); },
        file_size);
    if (!package) {
        return std::unexpected(package.error());
    }
    const auto signature = file.read_exactly(package->signature.offset,
                                             static_cast<std::size_t>(package->signature.size));
    if (!signature) {
        return std::unexpected(Failure::unreadable);
    }
    const std::vector<Range> signed_members(package->signed_members.begin(),
                                            package->signed_members.end());
    return openpgp::verify_detached(*signature, ranges_reader(file, signed_members), publisher);
}

// --- AppImages -------------------------------------------------------------------------------

template <class T>
T little_endian(std::string_view bytes, std::size_t at) {
    // Goes from the last byte to the first, so the bytes 34 12 (hex) give 0x12 and then 0x1234.
    // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended over the higher
    // bits. The caller must make sure that `at + sizeof(T)` lies within `bytes`.
    T value = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) {
        value = static_cast<T>((value << 8) | static_cast<unsigned char>(bytes[at + i]));
    }
    return value;
}

// Both ranges are offsets and sizes within the file. An empty optional means that no section of
// that name was found.
struct AppImageSections {
    std::optional<Range> signature;
    std::optional<Range> key;
};

// Reads the ELF header, then the section table it points to, then the section holding the names,
// and looks the two sections up by name. Each offset and size comes from the file itself, so each
// is compared with the file size before it is used for reading.
std::expected<AppImageSections, Failure> read_appimage_sections(const ReadOnlyFile& file,
                                                                std::uint64_t file_size) {
    const auto header = file.read_exactly(0, 64);
    // A 64-bit little-endian ELF file, as AppImages of the second type are.
    if (!header ||
        header->substr(0, 4) !=
            "\x7f"
            "ELF" ||
        (*header)[4] != 2 || (*header)[5] != 1) {
        return std::unexpected(Failure::unreadable);
    }
    // Fields of the 64-bit ELF header: the section table's offset, the size of one entry, the
    // number of entries, and the index of the section that holds the names.
    const auto section_offset = little_endian<std::uint64_t>(*header, 0x28);
    const auto entry_size = little_endian<std::uint16_t>(*header, 0x3A);
    const auto count = little_endian<std::uint16_t>(*header, 0x3C);
    const auto names_index = little_endian<std::uint16_t>(*header, 0x3E);
    // The order of the last two tests matters: once the offset is known not to exceed the file
    // size, the subtraction cannot wrap around. Entries of at least 64 bytes keep the field reads
    // below inside the table, and `names_index >= count` also turns away a table with no entries.
    if (entry_size < 64 || names_index >= count || section_offset > file_size ||
        std::uint64_t{count} * entry_size > file_size - section_offset) {
        return std::unexpected(Failure::unreadable);
    }
    const auto table = file.read_exactly(section_offset, std::size_t{count} * entry_size);
    if (!table) {
        return std::unexpected(Failure::unreadable);
    }
    // An entry holds the section's file offset at byte 24 and its size at byte 32, eight bytes
    // each.
    const auto range_of = [&](std::size_t index) {
        const std::size_t at = index * entry_size;
        return Range{little_endian<std::uint64_t>(*table, at + 24),
                     little_endian<std::uint64_t>(*table, at + 32)};
    };
    const Range names = range_of(names_index);
    // Compared by subtraction, because `offset + size` could overflow 64 bits. The limit of 1 MiB
    // bounds the memory taken for the names.
    if (names.offset > file_size || names.size > file_size - names.offset ||
        names.size > (1u << 20)) {
        return std::unexpected(Failure::unreadable);
    }
    const auto name_table = file.read_exactly(names.offset, static_cast<std::size_t>(names.size));
    if (!name_table) {
        return std::unexpected(Failure::unreadable);
    }
    AppImageSections sections;
    for (std::size_t i = 0; i < count; ++i) {
        const auto name_at = little_endian<std::uint32_t>(*table, i * entry_size);
        if (name_at >= name_table->size()) {
            continue;
        }
        // The name runs to its zero byte. The string's own terminator ends a last name that lacks
        // one, so this does not read past the table.
        const std::string_view name(name_table->c_str() + name_at);
        const Range range = range_of(i);
        if (name != ".sha256_sig" && name != ".sig_key") {
            continue;
        }
        // Only the two sections that are used get this check. Later code relies on it:
        // digest_with_zeroed adds offset and size without testing for overflow. If a name occurs
        // twice, the later section replaces the earlier one.
        if (range.offset > file_size || range.size > file_size - range.offset) {
            return std::unexpected(Failure::unreadable);
        }
        (name == ".sha256_sig" ? sections.signature : sections.key) = range;
    }
    if (!sections.signature) {
        return std::unexpected(Failure::unsigned_file);
    }
    return sections;
}

// The lower-case hex SHA-256 digest of the file with `zeroed` read as zeros.
std::optional<std::string> digest_with_zeroed(const ReadOnlyFile& file, std::uint64_t file_size,
                                              const std::vector<Range>& zeroed) {
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> block(1 << 20);
    for (std::uint64_t offset = 0; offset < file_size;) {
        const auto wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), file_size - offset));
        // Fewer bytes than the size found at the start, as when the file has shrunk meanwhile,
        // make the whole digest fail.
        if (file.read_at(offset, std::span(block).first(wanted)) !=
            static_cast<std::int64_t>(wanted)) {
            return std::nullopt;
        }
        for (const Range& range : zeroed) {
            // Overlap of the range with this block, in file offsets. A 10-byte range at 1048570 is
            // cleared in two parts: the last 6 bytes of the first 1 MiB block, then the first 4
            // bytes of the second. Where they do not meet, `from` is not below `to` and nothing is
            // cleared.
            const std::uint64_t from = std::max(range.offset, offset);
            const std::uint64_t to = std::min(range.offset + range.size, offset + wanted);
            if (from < to) {
                std::fill(block.begin() + static_cast<std::ptrdiff_t>(from - offset),
                          block.begin() + static_cast<std::ptrdiff_t>(to - offset), 0);
            }
        }
        if (EVP_DigestUpdate(context.get(), block.data(), wanted) != 1) {
            return std::nullopt;
        }
        offset += wanted;
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int digest_size = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &digest_size) != 1) {
        return std::nullopt;
    }
    constexpr std::string_view hex = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < digest_size; ++i) {
        // High half first, so the byte 0x3A becomes "3a"; the 32 bytes of SHA-256 give 64
        // characters.
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0x0F];
    }
    return text;
}

std::expected<void, Failure> verify_appimage(const ReadOnlyFile& file, std::uint64_t file_size,
                                             const TrustedPublisher& publisher) {
    auto sections = read_appimage_sections(file, file_size);
    if (!sections) {
        return std::unexpected(sections.error());
    }
    auto signature = file.read_exactly(sections->signature->offset,
                                       static_cast<std::size_t>(sections->signature->size));
    if (!signature) {
        return std::unexpected(Failure::unreadable);
    }
    // Keeps only what stands before the first zero byte, dropping the fill after it. A section
    // that is empty or starts with a zero byte leaves nothing and is reported as unsigned, like a
    // file without the section.
    signature->resize(std::strlen(signature->c_str()));
    if (signature->empty()) {
        return std::unexpected(Failure::unsigned_file);
    }
    // The ranges cover the sections at their full size, not the shortened signature text, so the
    // fill is read as zeros as well.
    std::vector<Range> zeroed{*sections->signature};
    if (sections->key) {
        zeroed.push_back(*sections->key);
    }
    const auto digest = digest_with_zeroed(file, file_size, zeroed);
    if (!digest) {
        return std::unexpected(Failure::unreadable);
    }
    // The signed data is the digest's hex text, not the file's bytes. The closure owns a copy and
    // hands it out in pieces as large as the buffer allows, then gives 0 to mark the end.
    return openpgp::verify_detached(
        *signature,
        [digest = *digest, done = std::size_t{0}](std::span<std::uint8_t> buffer) mutable {
            const std::size_t count = std::min(buffer.size(), digest.size() - done);
            std::memcpy(buffer.data(), digest.data() + done, count);
            done += count;
            return static_cast<std::int64_t>(count);
        },
        publisher);
}

// `path` supplies only the name that decides the kind, while the bytes come from `source`, whose
// type picks the ReadOnlyFile constructor. The kind is decided first, so a file with another
// ending gives unsupported_kind even if it cannot be opened. Endings match in any letter case.
template <class Source>
std::expected<void, SignatureFailure> verify_file(const std::filesystem::path& path,
                                                  const Source& source,
                                                  const TrustedPublisher& publisher) {
    const std::string name = textkit::to_ascii_lower(path.filename().string());
    const bool debian_package = name.ends_with(".deb");
    if (!debian_package && !name.ends_with(".appimage")) {
        return std::unexpected(Failure::unsupported_kind);
    }
    const ReadOnlyFile opened(source);
    // The size is taken once and passed down, so all bounds checks and the digest work with the
    // same value.
    const auto size = opened.is_open() ? opened.size() : std::nullopt;
    if (!size) {
        return std::unexpected(Failure::unreadable);
    }
    return debian_package ? verify_debian_package(opened, *size, publisher)
                          : verify_appimage(opened, *size, publisher);
}

}  // namespace

std::expected<void, SignatureFailure> verify_code_signature(const std::filesystem::path& file,
                                                            const TrustedPublisher& publisher) {
    return verify_file(file, file, publisher);
}

// The path is not opened again here: reading goes through the descriptor already held, so the
// result is about that file even if its path names another by now.
std::expected<void, SignatureFailure> verify_code_signature(const HeldFile& file,
                                                            const TrustedPublisher& publisher) {
    return verify_file(file.path(), file, publisher);
}

}  // namespace solvane::platform
